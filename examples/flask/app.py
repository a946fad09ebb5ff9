#!/usr/bin/python3
"""A small Flask site whose pages call vexlan256 in-process, ported the way a site
ports its server-side pages: each request creates the classes it needs by programmatic
name, sets the common members and calls one working member.

Pages: / (the people and a search box), /address?person=N (BuildAddress) and its save
/address/save (AmmendLocation, with the form's validation list), /person/search (a
duplicate search with dedupe). The page's own lists are read with Python's sqlite3 from
the same embedded database, standing in for the host's data access.

usage: app.py --db PATH [--port N]     (the database as `vexlan256 init-db PATH --sample` makes it)
"""
import argparse
import sqlite3

from flask import Flask, redirect, request
from markupsafe import escape

import vexlan256

# Rows the address form shows: display name, address name, address lines 2 and 3, town,
# county, postcode, country list and comments. Town, postcode and country are mandatory.
SHOWN = 4 | 8 | 16 | 32 | 64 | 128 | 512 | 1024 | 2048
MANDATORY = 64 | 512 | 1024

CURRENT = "(x.valid_to IS NULL OR x.valid_to > datetime('now', 'localtime'))"
PEOPLE = f"""
SELECT i.individual_ref, coalesce(i.title, '') AS title, coalesce(i.forenames, '') AS forenames,
       coalesce(i.surname, '') AS surname, coalesce(ll.ind_loc_ref, 0) AS ind_loc_ref,
       coalesce(ll.type, 0) AS type, coalesce(ll.main_location, 'Y') AS main_location,
       coalesce(ll.differentiator, '') AS differentiator, coalesce(ll.comments, '') AS comments,
       coalesce(l.display_name, '') AS display_name, coalesce(l.address1, '') AS address1,
       coalesce(l.address2, '') AS address2, coalesce(l.address3, '') AS address3,
       coalesce(l.town, '') AS town, coalesce(l.county, '') AS county,
       coalesce(l.postcode, '') AS postcode, coalesce(l.country_ref, 0) AS country_ref
FROM individual i
LEFT JOIN individual_loc ll ON ll.ind_loc_ref = (
    SELECT max(x.ind_loc_ref) FROM individual_loc x
    WHERE x.individual_ref = i.individual_ref AND x.main_location = 'Y' AND {CURRENT})
LEFT JOIN location l ON l.location_ref = ll.location_ref
"""


def create_app(db_path):
    app = Flask(__name__)
    connection = f"Driver=SQLite;Database={db_path}"

    def rows(sql, *params):
        with sqlite3.connect(db_path) as c:
            # The engine's text columns name its collation, which the module provides.
            c.create_collation(vexlan256.COLLATION, vexlan256.collate)
            c.row_factory = sqlite3.Row
            return c.execute(sql, params).fetchall()

    def person(ref):
        found = rows(PEOPLE + "WHERE i.individual_ref = ?", ref)
        return found[0] if found else None

    def address_types():
        return ",".join(str(r[0]) for r in rows(
            "SELECT l.lookup_ref FROM lookup l JOIN lookup_type lt ON lt.lookup_type_ref = "
            "l.lookup_type_ref WHERE lt.lookup_type_code = 'ADDR' ORDER BY l.sort_order"))

    def new_address():
        # The common members, as every page that uses the class sets them.
        a = vexlan256.CreateObject("vexlan256.address")
        a.Connection(connection)
        a.SysDebug(True)
        a.OnErrorOnly(True)
        a.TextID(1)
        a.RemoteHostIP(request.remote_addr or "")
        return a

    def page(title, body, status=200):
        return (f"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{escape(title)}"
                f"</title></head>\n<body>\n<h1>{escape(title)}</h1>\n{body}"
                f"<p><a href=\"/\">All people</a></p>\n</body></html>\n", status)

    def messages(text, separator="|"):
        items = "".join(f"<li>{escape(m)}</li>\n" for m in text.split(separator) if m)
        return f"<ul class=\"error\">\n{items}</ul>\n" if items else ""

    def name_of(p):
        return " ".join(x for x in (p["title"], p["forenames"], p["surname"]) if x)

    def address_form(p, values, top=""):
        a = new_address()
        form = a.BuildAddress(detailsbitwise=SHOWN, mandatorybitwise=MANDATORY,
                              sfDisplayName=values["display_name"],
                              sfDifferentiator=values["differentiator"],
                              sfAdd1=values["address1"], sfAdd2=values["address2"],
                              sfAdd3=values["address3"], sfTown=values["town"],
                              sfCounty=values["county"], sfPostcode=values["postcode"],
                              sfCountryRef=str(values["country_ref"] or ""),
                              sfDefaultAddrssType=values["type"],
                              sfAddressTypeList=address_types(), sfMain=values["main_location"],
                              sfShowMain=True, sfEntityType="INDIVIDUAL",
                              sfSysRef=p["individual_ref"], sfLocRef=values["ind_loc_ref"],
                              sfComments=values["comments"])
        if a.LastError:
            app.logger.error("BuildAddress for person %s: %s", p["individual_ref"], a.LastError)
            top += messages("Part of this form could not be read from the database.")
        return page(f"Address of {name_of(p)}",
                    f"{top}<form method=\"post\" action=\"/address/save\">\n"
                    f"<table class=\"form\">\n{form}</table>\n"
                    "<p><input type=\"submit\" id=\"save\" value=\"Save address\"></p>\n</form>\n")

    @app.get("/")
    def index():
        found = rows(PEOPLE + "ORDER BY i.surname, i.forenames")
        saved = request.args.get("saved", "")
        items = "".join(
            f"<li><a href=\"/address?person={p['individual_ref']}\">{escape(name_of(p))}</a>"
            f" {escape(p['town'])} {escape(p['postcode'])}</li>\n" for p in found)
        top = f"<p id=\"saved\">Saved the address of person {escape(saved)}.</p>\n" if saved else ""
        return page("People", f"{top}<ul id=\"people\">\n{items}</ul>\n"
                    "<form action=\"/person/search\"><p>Is this person a member already? "
                    "<input name=\"forenames\" placeholder=\"first name(s)\"> "
                    "<input name=\"surname\" placeholder=\"surname\"> "
                    "<input type=\"submit\" id=\"search\" value=\"Search\"></p></form>\n")

    @app.get("/address")
    def address():
        ref = request.args.get("person", "")
        if not ref.isdigit():
            return page("Bad request", messages("This link needs person=N, N a number."), 400)
        p = person(int(ref))
        if p is None:
            return page("Not found", messages("There is no such person."), 404)
        return address_form(p, p)

    @app.post("/address/save")
    def address_save():
        f = request.form
        try:
            sys_ref, loc_ref = int(f["SysRef"]), int(f["LocRef"])
            loc_type, country = int(f.get("LocType", "0")), int(f.get("Cref", "0") or 0)
        except (KeyError, ValueError):
            return page("Bad request", messages("The form did not say whose address this is."), 400)
        p = person(sys_ref)
        if p is None:
            return page("Bad request", messages("There is no such person."), 400)
        values = {"ind_loc_ref": loc_ref, "type": loc_type, "country_ref": country,
                  "main_location": f.get("main_loc", "N"), "display_name": f.get("DisplayName", ""),
                  "differentiator": f.get("Differentiator", ""), "address1": f.get("Add1", ""),
                  "address2": f.get("Add2", ""), "address3": f.get("Add3", ""),
                  "town": f.get("Town", ""), "county": f.get("County", ""),
                  "postcode": f.get("Postcode", ""), "comments": f.get("Comm", "")}
        # The validation list comes back from the browser: it must still name every field
        # the form marks mandatory, or a changed form could skip the checks.
        checks = f.get("AddValidate", "")
        if not all(("|" + n) in checks or checks.startswith(n) for n in
                   ("Add1,", "Town,", "Postcode,", "Cref,")):
            return page("Bad request", messages(
                "The form arrived incomplete; open the address again and save from there."), 400)
        a = new_address()
        result = a.AmmendLocation(sfEntityType=f.get("EntityType", ""), sfSysRef=sys_ref,
                                  sfEntLocRef=loc_ref, sfDisplayName=values["display_name"],
                                  sfDifferentiator=values["differentiator"],
                                  sfAddress1=values["address1"], sfAddress2=values["address2"],
                                  sfAddress3=values["address3"], sfTown=values["town"],
                                  sfCounty=values["county"], sfPostcode=values["postcode"],
                                  sfCRef=country, sfMain=values["main_location"], sfType=loc_type,
                                  sfValidator=f.get("AddValidate", ""), OverrideAction=0,
                                  sfComments=values["comments"])
        if result == -1:  # the validation list's messages, the form keeps what was typed
            return address_form(p, values, messages(a.LastError))
        if a.LastError:
            app.logger.error("AmmendLocation for person %s: %s", sys_ref, a.LastError)
            return address_form(p, values, messages(
                "The address could not be saved; nothing was changed."))
        return redirect(f"/?saved={sys_ref}", 303)

    @app.get("/person/search")
    def person_search():
        forenames = request.args.get("forenames", "").strip()
        surname = request.args.get("surname", "").strip()
        if not surname:
            return page("Bad request", messages("A search needs a surname."), 400)
        d = vexlan256.CreateObject("vexlan256.dedupe")
        d.DNSConnectionString = connection
        d.addColumns("individual.surname", surname)
        if forenames:
            d.addColumns("individual.forenames", forenames)
        try:
            member = int(d.search())
        except vexlan256.Error as e:
            app.logger.error("dedupe: %s", e)
            return page("Search", messages(f"The search could not be made: {e.description}."), 500)
        who = escape(f"{forenames} {surname}".strip())
        if member == 0:
            answer = f"<p id=\"result\">{who} is not a member yet.</p>\n"
        elif member == -1:
            answer = f"<p id=\"result\">Several members match {who}.</p>\n"
        else:
            answer = f"<p id=\"result\">{who} is member number {member}.</p>\n"
        return page("Search", answer)

    return app


def main():
    parser = argparse.ArgumentParser(description="The vexlan256 Flask example")
    parser.add_argument("--db", required=True, help="an embedded database (vexlan256 init-db)")
    parser.add_argument("--port", type=int, default=5000)
    args = parser.parse_args()
    app = create_app(args.db)
    print(f"vexlan256 Flask example on http://127.0.0.1:{args.port}/", flush=True)
    app.run(host="127.0.0.1", port=args.port, threaded=True)


if __name__ == "__main__":
    main()
