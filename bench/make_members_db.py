#!/usr/bin/env python3
"""Makes a sample database with COUNT more members, for the benchmarks at a real site's
size: `vexlan256 init-db PATH --sample`, then, with Python's sqlite3, COUNT people, each a
member with two addresses (a current main home address and an ended work address), an
e-mail address and a telephone number, and COUNT saved report parameters (page instances
of ten values each of a report of their own). Some twenty people share each surname, so
a search by surname finds as many people at any size. The sample's own people (Mrs Hollis
of LS1 4AB among them) stay as they are. Text columns compare under the engine's
collation: Python's sqlite3 takes it from the Python module beside the command
(PATH-TO/python) for its few lookups, and the rows go in with the indexes dropped, which
the stock sqlite3 shell, with the collation's extension beside the command, makes again
(a Python collation would call back into Python for every comparison of every insert).
Usage: make_members_db.py PATH-TO-vexlan256 PATH COUNT"""
import os
import sqlite3
import subprocess
import sys

cmd, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(cmd)), "python"))
import vexlan256  # noqa: E402

subprocess.run([cmd, "init-db", path, "--sample"], check=True, stdout=subprocess.DEVNULL)
db = sqlite3.connect(path)
db.create_collation(vexlan256.COLLATION, vexlan256.collate)


def ref(sql):
    return db.execute(sql).fetchone()[0]


def lookup(type_code, code):
    return ref("SELECT l.lookup_ref FROM lookup l JOIN lookup_type t ON t.lookup_type_ref = "
               "l.lookup_type_ref WHERE t.lookup_type_code = '%s' AND l.lookup_code = '%s'"
               % (type_code, code))


home, work, uk = lookup("ADDR", "HOME"), lookup("ADDR", "WORK"), lookup("CTRY", "UK")
email_type, tel_type = lookup("EMLT", "EML"), lookup("TELT", "TEL")
surnames = ["Ashworth", "Barker", "Clegg", "Dawson", "Ellis", "Firth", "Gill", "Haigh", "Ingham",
            "Jowett", "Kershaw", "Lister", "Mitchell", "Naylor", "Oldroyd", "Pickles", "Quarmby",
            "Rhodes", "Sutcliffe", "Thornton"]
forenames = ["Alice", "Ben", "Carol", "David", "Emma", "Frank", "Grace", "Harry", "Isla", "Jack"]
towns = ["Leeds", "Bradford", "Halifax", "Huddersfield", "Wakefield", "York", "Harrogate", "Otley"]
distinct = max(1, count // 20)
when = "2020-01-01 00:00:00.000"
ended = "2022-06-30 00:00:00.000"
first_person = ref("SELECT ifnull(max(individual_ref), 0) FROM individual") + 1
first_location = ref("SELECT ifnull(max(location_ref), 0) FROM location") + 1

indexes = db.execute("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                     "NULL").fetchall()
for name, _ in indexes:
    db.execute('DROP INDEX "%s"' % name)

with db:
    people, locations, links, members, emails, phones = [], [], [], [], [], []
    for i in range(count):
        person = first_person + i
        k = i % distinct
        surname = "%s%d" % (surnames[k % len(surnames)], k // len(surnames))
        forename = forenames[i % len(forenames)]
        title = "Ms" if i % 2 else "Mr"
        people.append((person, title, forename, forename[0], surname, "%s %s %s" % (
            title, forename[0], surname), "Dear %s %s" % (title, surname), when))
        town = towns[i % len(towns)]
        postcode = "LS%d %d%s%s" % (i % 29 + 2, i % 10, "ABDEFGHJ"[i % 8], "LNPQRSTU"[i // 8 % 8])
        for n, (kind, main, valid_to) in enumerate(((home, "Y", None), (work, None, ended))):
            location = first_location + 2 * i + n
            line = "%d %s Road" % (i % 300 + 1, surnames[(i + n) % len(surnames)])
            locations.append((location, "%s, %s" % (line, town), line, town, "West Yorkshire",
                              postcode, "United Kingdom", uk))
            links.append((person, kind, location, when, valid_to, main, 1))
        members.append((person, "%s %s" % (forename, surname)))
        emails.append((person, email_type, "%s.%s%d@example.org" % (forename.lower(), surname.lower(), i),
                       "Y", when))
        phones.append((person, tel_type, "0113", "%07d" % (4960000 + i), "Y", when))
    db.executemany("INSERT INTO individual (individual_ref, title, forenames, initials, surname, "
                   "label_name, salutation, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", people)
    db.executemany("INSERT INTO location (location_ref, display_name, address1, town, county, "
                   "postcode, country, country_ref) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", locations)
    db.executemany("INSERT INTO individual_loc (individual_ref, type, location_ref, valid_from, "
                   "valid_to, main_location, edit_link) VALUES (?, ?, ?, ?, ?, ?, ?)", links)
    db.executemany("INSERT INTO member (individual_ref, account_name) VALUES (?, ?)", members)
    db.executemany("INSERT INTO email (individual_ref, type, email_address, main_email, valid_from) "
                   "VALUES (?, ?, ?, ?, ?)", emails)
    db.executemany("INSERT INTO telephone (individual_ref, type, std_code, number, main_number, "
                   "valid_from) VALUES (?, ?, ?, ?, ?, ?)", phones)

    # Saved report parameters: a report of ten parameters, with count / 10 page instances.
    db.execute("INSERT INTO report (report_name, report_file_name_old, report_file_name_new, "
               "report_status, asp_file_name_new, context_user) VALUES ('Saved member lists', "
               "'saved.rpt', 'saved_v2.rpt', 1, 'render_report.asp', 'admin')")
    report = ref("SELECT max(report_ref) FROM report")
    definitions = []
    for d in range(10):
        db.execute("INSERT INTO report_parameter_definition (report_ref, parameter_pass_name, "
                   "parameter_name, parameter_default_value, parameter_value_type, "
                   "parameter_order, parameter_prompt) VALUES (?, ?, ?, '', 1, ?, ?)",
                   (report, "p%d" % d, "Param%d" % d, d, "Parameter %d" % d))
        definitions.append(ref("SELECT max(report_parameter_definition_ref) FROM "
                               "report_parameter_definition"))
    first_instance = ref("SELECT ifnull(max(report_page_instance_ref), 0) FROM report_page_instance") + 1
    first_parameter = ref("SELECT ifnull(max(report_parameter_ref), 0) FROM report_parameter") + 1
    instances, parameters, saved = [], [], []
    for p in range(max(1, count // 10)):
        instance = first_instance + p
        instances.append((instance, report, "Saved list %d" % p, p + 1, 1, "user%d" % (p % 500)))
        for d, definition in enumerate(definitions):
            parameter = first_parameter + 10 * p + d
            parameters.append((parameter, "Param%d" % d, "value %d" % (p * 10 + d),
                               "Parameter %d" % d, 1, str(instance)))
            saved.append((instance, definition, parameter, "user%d" % (p % 500)))
    db.executemany("INSERT INTO report_page_instance (report_page_instance_ref, report_ref, "
                   "page_name, page_report_ref, page_report_status, context_user) VALUES "
                   "(?, ?, ?, ?, ?, ?)", instances)
    db.executemany("INSERT INTO report_parameter (report_parameter_ref, parameter_name, "
                   "parameter_value, parameter_prompt, parameter_value_type, "
                   "parameter_context_ref) VALUES (?, ?, ?, ?, ?, ?)", parameters)
    db.executemany("INSERT INTO report_page_instance_parameter (report_page_instance_ref, "
                   "report_parameter_definition_ref, report_parameter_ref, user_context) VALUES "
                   "(?, ?, ?, ?)", saved)
db.close()
extension = os.path.join(os.path.dirname(os.path.realpath(cmd)), "libvexlan256_collation.so")
subprocess.run(["sqlite3", "-bail", "-cmd", ".load " + extension, path],
               input=";\n".join(sql for _, sql in indexes) + ";\nPRAGMA wal_checkpoint(TRUNCATE);\n",
               text=True, check=True, stdout=subprocess.DEVNULL)
