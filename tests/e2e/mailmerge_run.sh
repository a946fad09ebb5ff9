#!/usr/bin/env bash
# Mail merge and duplicate search as a host page drives them through `vexlan256 run` on
# a fresh sample database; rows are checked with the stock sqlite3 shell.
set -euo pipefail
cmd=$1
. "$(dirname "$0")/lib/engine_tools.sh"  # sqlite3 with the engine's collation
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
db="$tmp/site.db"
"$cmd" init-db "$db" --sample >/dev/null
cs="Driver=SQLite;Database=$db"

failures=0
passed=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    echo "ok - $1"; passed=$((passed + 1))
  else
    echo "FAIL - $1: expected [$2] got [$3]"; failures=$((failures + 1))
  fi
}
# Runs the script on stdin after creating m (MailMerge) and d (dedupe) on the sample
# database; prints field $1 ("result", "byref.emailBody", "error.number", ...) of every
# output line after the set-up, one a line.
run() {
  { printf '%s\n' '{"new": "vexlan256.MailMerge", "as": "m"}' \
      "{\"call\": \"m.Connection\", \"args\": [\"$cs\"]}" \
      '{"new": "vexlan256.dedupe", "as": "d"}' \
      "{\"let\": \"d.DNSConnectionString\", \"value\": \"$cs\"}"; cat; } |
    "$cmd" run - | python3 -c '
import json, sys
path = sys.argv[1].split(".")
for n, line in enumerate(sys.stdin):
    if n < 4: continue
    v = json.loads(line)
    for p in path: v = v.get(p) if isinstance(v, dict) else None
    print(v if v is not None else "-")' "$1"
}

# A two-marker e-mail for a person, and one for an organisation's e-mail address.
got=$(run result <<'EOF'
{"call": "m.BuildEmailText", "args": ["Dear [FULLNAME], we write to you at [ADDRESS].", 2, 1]}
{"call": "m.BuildEmailText", "args": ["To [COMPANY], [ORGADDRESS]", 5, 3]}
EOF
)
check "person and organisation merged" \
  "$(printf "Dear David O'Connor, we write to you at 3 Mill Lane, York, NORTH YORKSHIRE.\nTo Hollis & Partners Ltd, Unit 7 Canal Wharf, Leeds, WEST YORKSHIRE")" "$got"

# A missing value empties the result, yet the caller's body is merged.
got=$(run byref.emailBody <<'EOF'
{"call": "m.BuildEmailText", "args": ["Dear [FIRSTNAME] ([MEMBERNO])", 5, 1]}
EOF
)
check "missing value blanked in the caller's body" "Dear  (4)" "$got"
got=$(run result <<'EOF'
{"call": "m.BuildEmailText", "args": ["Dear [FIRSTNAME] ([MEMBERNO])", 5, 1]}
{"call": "m.BuildEmailText", "args": ["Dear [FIRSTNAME] ([MEMBERNO])", 5, 1, false]}
EOF
)
check "missing value: empty result, or the body when asked" "$(printf '\nDear  (4)')" "$got"

# Two groups' catalogues; loading one again without clear is refused (trapped).
got=$(run result <<'EOF'
{"call": "m.TextID", "args": [1]}
{"call": "m.GetMergeFields", "args": [2]}
{"call": "m.ReturnMergeOptionsList"}
{"call": "m.GetMergeFields", "args": [3, true]}
{"call": "m.ReturnMergeOptionsList"}
{"call": "m.SysDebug", "args": [true]}
{"call": "m.GetMergeFields", "args": [3]}
{"get": "m.LastError"}
EOF
)
check "catalogues of groups 2 and 3" \
  "$(printf '%s\n' '{'"'"'$empty'"'"': True}' '{'"'"'$empty'"'"': True}' \
    '<option value="[FIRSTNAME]">First name</option><option value="[MEMBERNO]">Member number</option>' \
    '{'"'"'$empty'"'"': True}' \
    '<option value="[ACCOUNT]">Account name</option><option value="[MEMBERNO]">Member number</option><option value="[ORGADDRESS]">Organisation address</option><option value="[COMPANY]">Company or organisation name</option>' \
    '{'"'"'$empty'"'"': True}' '{'"'"'$empty'"'"': True}' \
    '457: This key is already associated with an element of this collection')" "$got"

# Recipients' names; a hostile list is refused before any query.
got=$(run result <<'EOF'
{"call": "m.GetEmailAddresses", "args": ["5, 2"]}
{"call": "m.SysDebug", "args": [true]}
{"call": "m.GetEmailAddresses", "args": ["1);DELETE FROM email;--"]}
{"get": "m.LastError"}
{"call": "m.GetEmailAddresses", "args": ["4"]}
{"get": "m.LastError"}
{"call": "m.GetEmailAddress", "args": [2]}
{"call": "m.GetIndividualRef", "args": [2]}
EOF
)
check "e-mail lookups" "$(printf '%s\n' \
  "<option>Hollis &amp; Partners Ltd (office@hollis-partners.example.co.uk)</option><option>David O'Connor (d.oconnor@example.com)</option>" \
  '{'"'"'$empty'"'"': True}' '' '13: Type mismatch' '' 'No email refs entered' 'd.oconnor@example.com' 2)" "$got"
check "no e-mail row removed" "5" "$(sqlite3 "$db" 'SELECT count(*) FROM email')"

# A merge statement that fails: trapped, the empty result and the number form.
sqlite3 "$db" "INSERT INTO web_mailmerge (merge_field, merge_description, merge_sql) VALUES ('[BROKEN]', 'Broken', 'SELECT nosuch FROM member WHERE member_ref = [/MEM]');
INSERT INTO web_mailmerge_permission (web_mailmerge_ref, web_mailmerge_group_ref) SELECT max(web_mailmerge_ref), 1 FROM web_mailmerge;"
got=$(run result <<'EOF'
{"call": "m.SysDebug", "args": [true]}
{"call": "m.BuildEmailText", "args": ["[BROKEN]", 1, 1]}
EOF
)
check "failing merge statement trapped" "$(printf '%s\n' '{'"'"'$empty'"'"': True}' '')" "$got"
got=$(run result <<'EOF'
{"call": "m.SysDebug", "args": [true]}
{"call": "m.BuildEmailText", "args": ["[BROKEN]", 1, 1]}
{"get": "m.LastError"}
EOF
)
case "$(echo "$got" | tail -1)" in
  [0-9]*": "*nosuch*) check "its number form" ok ok ;;
  *) check "its number form" "N: ...nosuch..." "$(echo "$got" | tail -1)" ;;
esac

# Duplicate search with a person's surname and postcode: once, shared by two (Thomas
# Hollis joins Margaret at her address, entered as the site enters people), and nobody.
got=$(run result <<'EOF'
{"new": "vexlan256.address", "as": "a"}
{"call": "a.AddIndividual", "args": {"Title": "Mr", "Forenames": "Thomas", "Surname": "Hollis"}}
{"call": "a.CreateIndividualLinkAddress", "args": {"individualRef": 4, "LocationRef": 1, "Main": "Y"}}
EOF
)
check "Thomas Hollis entered" "4" "$(echo "$got" | sed -n 2p)"
search() {  # surname, postcode
  run result <<EOF
{"call": "d.addColumns", "args": ["individual.surname", "$1"]}
{"call": "d.addColumns", "args": ["location.postcode", "$2"]}
{"get": "d.SearchSQL"}
{"call": "d.search"}
EOF
}
empty='{'"'"'$empty'"'"': True}'
check "a member who exists once" "$(printf '%s\n' "$empty" "$empty" \
  "SELECT member_ref,member.individual_ref FROM member INNER JOIN individual a0 ON a0.individual_ref = member.individual_ref INNER JOIN individual_loc a2 ON a2.individual_ref = member.individual_ref INNER JOIN location a3 ON a3.location_ref = a2.location_ref WHERE 1=1  AND a0.surname = 'O''Connor' AND a3.postcode = 'YO10 4BD'" 2)" \
  "$(search "O'Connor" "YO10 4BD")"
check "a surname shared by two" "-1" "$(search Hollis 'LS1 4AB' | tail -1)"
check "nobody" "0" "$(search Hollis 'YO10 4BD' | tail -1)"
check "a hostile value matches nothing" "0" "$(search "x' OR 1=1; DELETE FROM member; --" "/* ]" | tail -1)"
check "no member removed" "6" "$(sqlite3 "$db" 'SELECT count(*) FROM member')"

got=$(run error.number <<'EOF'
{"call": "d.addColumns", "args": ["individual.surname", "Hollis"]}
{"call": "d.addColumns", "args": ["INDIVIDUAL.SURNAME", "x"]}
{"call": "d.addColumns", "args": ["individual.surname;DELETE FROM member--", "x"]}
{"call": "d.addColumns", "args": ["member m; --.x", "x"]}
{"call": "d.addColumns", "args": ["member.member_ref", "1 OR 1=1"]}
{"call": "d.search"}
EOF
)
check "duplicate key 457, hostile keys 5, a non-number for a number 13" \
  "$(printf '%s\n' - 457 5 5 - 13)" "$got"

echo "mail merge and duplicate search through run: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
