"""The two ported pages: the address form and its save, and the duplicate search."""
import re
import sqlite3

import pytest
import vexlan256


def connect(db):
    """Python's sqlite3 on the site's database, with the engine's collation."""
    c = sqlite3.connect(db)
    c.create_collation(vexlan256.COLLATION, vexlan256.collate)
    return c


VALIDATE = "Add1,Address:|Town,Town:|Postcode,Postcode:|Cref,Country:|"


def hidden(html, name):
    return re.search(f'name="{name}" value="([^"]*)"', html).group(1)


def posted(html, **changes):
    """What the browser posts back from the form, with some fields changed."""
    data = {n: hidden(html, n) for n in ("EntityType", "SysRef", "LocRef", "AddValidate",
                                        "main_loc")}
    for field in ("DisplayName", "Differentiator", "Add1", "Add2", "Add3", "Town", "County",
                  "Postcode"):
        data[field] = re.search(f'name="{field}" [^>]*value="([^"]*)"', html).group(1)
    data["Cref"] = re.search(r'<option value="(\d+)" selected', html).group(1)
    data["LocType"] = re.search(r'name="LocType">\s*<option value="(\d+)" selected', html).group(1)
    data["Comm"] = ""
    data.update(changes)
    return data


def main_address(db, person):
    with connect(db) as c:
        return c.execute(
            "SELECT l.address1, l.town, l.postcode FROM individual_loc x JOIN location l ON "
            "l.location_ref = x.location_ref WHERE x.individual_ref = ? AND x.main_location = 'Y' "
            "AND x.valid_to IS NULL ORDER BY x.ind_loc_ref DESC", (person,)).fetchone()


def test_the_address_form_shows_the_stored_address_with_its_validation_list(client):
    r = client.get("/address?person=1")
    assert r.status_code == 200
    html = r.get_data(as_text=True)
    assert 'name="Add1" maxlength=40 size=40 value="12 High St"' in html
    assert 'value="Leeds"' in html and "Town:" in html
    assert '<option value="1" selected>United Kingdom (UK)</option>' in html
    assert hidden(html, "AddValidate") == VALIDATE
    assert hidden(html, "SysRef") == "1" and hidden(html, "LocRef") == "1"


def test_a_saved_address_is_amended_and_the_page_redirects(client, db):
    form = client.get("/address?person=1").get_data(as_text=True)
    r = client.post("/address/save", data=posted(form, Add1="14 High St", Town="Leeds"))
    assert r.status_code == 303 and r.headers["Location"].endswith("/?saved=1")
    assert main_address(db, 1) == ("14 High St", "Leeds", "LS1 4AB")
    assert "14 High St" in client.get("/address?person=1").get_data(as_text=True)


def test_a_missing_mandatory_field_keeps_the_form_and_says_which(client, db):
    form = client.get("/address?person=1").get_data(as_text=True)
    r = client.post("/address/save", data=posted(form, Add1="99 Typed Road", Town=""))
    html = r.get_data(as_text=True)
    assert r.status_code == 200
    assert "<li>Town: is a mandatory field.</li>" in html
    assert 'value="99 Typed Road"' in html  # what was typed stays
    assert main_address(db, 1) == ("12 High St", "Leeds", "LS1 4AB")


@pytest.mark.parametrize("query, status", [("person=x", 400), ("person=999", 404), ("", 400)])
def test_an_address_link_that_names_no_person_is_refused(client, query, status):
    assert client.get(f"/address?{query}").status_code == status


def test_a_save_whose_validation_list_lost_a_field_is_refused(client, db):
    form = client.get("/address?person=1").get_data(as_text=True)
    r = client.post("/address/save", data=posted(form, Town="", AddValidate="Add1,Address:|"))
    assert r.status_code == 400
    assert main_address(db, 1) == ("12 High St", "Leeds", "LS1 4AB")


@pytest.mark.parametrize("query, answer", [
    ("forenames=Margaret+Anne&surname=Hollis", "Margaret Anne Hollis is member number 1."),
    ("surname=O%27Connor", "O&#39;Connor is member number 2."),
    ("forenames=Margaret&surname=Hollis", "Margaret Hollis is not a member yet."),
    ("surname=Nobody%27%3B+drop+table+individual%3B--", "is not a member yet."),
])
def test_the_person_search_finds_members_by_dedupe(client, db, query, answer):
    r = client.get(f"/person/search?{query}")
    assert r.status_code == 200
    assert answer in r.get_data(as_text=True)
    with connect(db) as c:
        assert c.execute("SELECT count(*) FROM individual").fetchone()[0] == 3


def test_the_person_search_tells_several_matches(client, db):
    with connect(db) as c:
        c.execute("INSERT INTO individual (forenames, surname) VALUES ('Ann', 'Hollis')")
        ref = c.execute("SELECT max(individual_ref) FROM individual").fetchone()[0]
        c.execute("INSERT INTO member (individual_ref) VALUES (?)", (ref,))
    r = client.get("/person/search?surname=Hollis")
    assert "Several members match Hollis." in r.get_data(as_text=True)
