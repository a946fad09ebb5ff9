// The sample site's flows as a new administrator meets them: each flow below once lost
// work or said the wrong thing. A write the database refuses half-way is provoked with a
// trigger, made and dropped with the stock sqlite3 shell.
'use strict';
const { execSync, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const assert = require('assert/strict');
const { chromium } = require('playwright-core');

const site = process.env.VEXLAN256_SITE;
const db = process.env.VEXLAN256_DB;
const shots = process.env.VEXLAN256_SCREENSHOT_DIR;
const sql = (q) => execFileSync('sqlite3', ['-cmd', `.load ${process.env.VEXLAN256_COLLATION_EXTENSION}`, db, q], { encoding: 'utf8' }).trim();
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const refuse = (name, when, table) => sql(`CREATE TRIGGER ${name} BEFORE ${when} ON ${table} ` +
  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
const errors = async (tab) => tab.$$eval('ul.error li', (li) => li.map((e) => e.textContent));

async function shot(tab, name) {
  if (shots) await tab.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
}

// axe-core's serious and critical findings on the page as it is now.
const checked = new Set();
async function accessible(tab, what) {
  // Through the test's own hands: the pages' policy refuses inline scripts.
  if (!(await tab.evaluate(() => 'axe' in window))) await tab.evaluate(axeSource);
  const found = await tab.evaluate(async () => (await window.axe.run(document, {
    resultTypes: ['violations'],
  })).violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`));
  checked.add(what);
  assert.deepEqual(found, [], `${what}: accessibility`);
}

(async () => {
  const executablePath = execSync('command -v chromium', { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath, args });
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    // Every answer under a strict policy of the test's own (in place of the site's):
    // scripts, styles and pictures from the site only, nothing inline.
    // The organisation pages keep the site's own policy: it must let the company form's
    // onKeyUp handlers (the library writes them as the form's definition has them) run.
    await context.route('**/*', async (route) => {
      const response = await route.fetch({ maxRedirects: 0 });
      if (new URL(route.request().url()).pathname.startsWith('/organisation')) {
        await route.fulfill({ response });
        return;
      }
      await route.fulfill({ response, headers: { ...response.headers(),
        'content-security-policy': "default-src 'self'; object-src 'none'; base-uri 'none'" } });
    });
    const tab = await context.newPage();
    const problems = [];
    tab.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
    tab.on('console', (m) => {
      if (/Content Security Policy/.test(m.text())) problems.push(`${tab.url()}: ${m.text()}`);
    });

    // ---- a person's save is one unit: a refused number leaves the name as it was ----
    await tab.goto(`${site}/person?person=1`);
    await accessible(tab, 'person');
    // Each number's kind heads its own box, above its inputs: the mobile is named so.
    const mobile = sql("SELECT t.telephone_ref FROM telephone t JOIN lookup l ON l.lookup_ref = t.type WHERE t.individual_ref = 1 AND l.lookup_code = 'MOB'");
    assert.equal(await tab.locator(`#tel-${mobile} > :first-child`).evaluate((e) => e.className), 'teltype');
    assert.match(await tab.locator(`#tel-${mobile} .teltype`).textContent(), /^Mobile — /);
    const tel = sql('SELECT min(telephone_ref) FROM telephone WHERE individual_ref = 1');
    const stored = sql('SELECT surname, forenames FROM individual WHERE individual_ref = 1');
    refuse('no_tel_update', 'UPDATE', 'telephone');
    await tab.fill('#personform #Surname', 'Hollis-Smith');
    await tab.fill(`#Telephone${tel}`, '496 7777');
    let answer;
    [answer] = await Promise.all([tab.waitForResponse(`${site}/person/save`), tab.click('#save')]);
    assert.equal(answer.status(), 500);
    assert.deepEqual(await errors(tab), ['Nothing was saved: the telephone number 496 7777 could not be stored.',
      'What you typed is still in the form.']);
    assert.equal(sql('SELECT surname, forenames FROM individual WHERE individual_ref = 1'), stored);
    assert.equal(await tab.locator('#personform #Surname').inputValue(), 'Hollis-Smith');
    sql('DROP TRIGGER no_tel_update');
    // Saved again: both land, and the note says what was saved.
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql('SELECT surname FROM individual WHERE individual_ref = 1'), 'Hollis-Smith');
    assert.equal(sql(`SELECT number FROM telephone WHERE telephone_ref = ${tel}`), '496 7777');
    assert.equal(await tab.locator('#note').textContent(),
      'Saved the name and personal details and the telephone number 496 7777 of Mrs Margaret Anne Hollis-Smith.');

    // The salutation still names the old surname: the page offers the new one.
    assert.match(await tab.locator('#salutation-offer').textContent(),
      /still reads “Dear Mrs Hollis”\. Change it to “Dear Mrs Hollis-Smith”/);
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#update-salutation')]);
    assert.equal(sql('SELECT salutation, surname FROM individual WHERE individual_ref = 1'), 'Dear Mrs Hollis-Smith|Hollis-Smith');
    assert.equal(await tab.locator('#salutation-offer').count(), 0);
    // Letters in a number, and every field too long for its column, are each reported.
    await tab.fill('#TelephoneNew', '01904 CALL ME');
    [answer] = await Promise.all([tab.waitForResponse(`${site}/person/telephone`), tab.click('#addtel')]);
    assert.deepEqual(await errors(tab), ['Telephone number: only digits, blanks and + ( ) - . / may be used.']);
    for (const id of ['Forename', 'Honours']) {
      await tab.locator(`#personform #${id}`).evaluate((f) => { f.removeAttribute('maxlength'); f.value = 'x'.repeat(300); });
    }
    await Promise.all([tab.waitForResponse(`${site}/person/save`), tab.click('#save')]);
    assert.deepEqual((await errors(tab)).map((m) => m.replace(/: at most \d+ characters \(you typed 300\)\./, '')),
      ['First name(s) is too long', 'Honours is too long']);
    // A report page that cannot be opened says so with an error status, not 200.
    answer = await tab.goto(`${site}/report/instance?report=1&page=9999`);
    assert.equal(answer.status(), 404);
    assert.equal(await tab.locator('#message').textContent(), 'There is no such report page.');

    // ---- a new person whose number is refused is not stored at all ----
    const people = sql('SELECT count(*) FROM individual');
    refuse('no_tel_insert', 'INSERT', 'telephone');
    await tab.goto(`${site}/person/new`);
    await accessible(tab, 'new person');
    await tab.fill('#newperson #Forename', 'Ivo');
    await tab.fill('#newperson #Surname', 'Quell');
    await tab.fill('#newperson #Telephone', '555 0199');
    [answer] = await Promise.all([tab.waitForResponse(`${site}/person/create`), tab.click('#create')]);
    assert.equal(answer.status(), 500);
    assert.equal((await errors(tab))[0], 'Nothing was saved: the telephone number 555 0199 could not be stored.');
    assert.equal(sql('SELECT count(*) FROM individual'), people);
    assert.equal(await tab.locator('#newperson #Surname').inputValue(), 'Quell');
    sql('DROP TRIGGER no_tel_insert');

    // ---- "save as a new person anyway" saves the form as corrected after the warning ----
    await tab.goto(`${site}/person/new`);
    await tab.fill('#newperson #Forename', 'Priya');
    await tab.fill('#newperson #Surname', 'Raman');
    await Promise.all([tab.waitForURL(`${site}/person/create`), tab.click('#create')]);
    assert.equal(await tab.locator('#match').count(), 1);
    await accessible(tab, 'new person, a match');
    await shot(tab, 'new-person-match');
    await tab.fill('#newperson #Forename', 'Priyanka');
    await tab.fill('#newperson #Email', 'priyanka@example.com');
    await Promise.all([tab.waitForURL(/created=1/), tab.click('#go-on')]);
    const created = new URL(tab.url()).searchParams.get('person');
    assert.equal(sql(`SELECT forenames || ' ' || surname FROM individual WHERE individual_ref = ${created}`), 'Priyanka Raman');
    assert.equal(sql(`SELECT email_address FROM email WHERE individual_ref = ${created}`), 'priyanka@example.com');

    // ---- quick details ----
    await tab.goto(`${site}/quick?person=${created}`);
    await accessible(tab, 'quick details');
    assert.equal(await tab.locator('#quickform #DOB').getAttribute('maxlength'), '11');
    // Sent with every detail empty: the form again, each empty detail named, nothing saved.
    const before = sql(`SELECT * FROM individual WHERE individual_ref = ${created}`);
    [answer] = await Promise.all([tab.waitForResponse(`${site}/quick/save`), tab.click('#save')]);
    assert.equal(answer.status(), 400);
    const messages = await errors(tab);
    assert.equal(messages[0], 'Nothing was saved: every detail was left empty.');
    assert.ok(messages.includes('Date of birth: still missing; fill it in to save it.'), messages.join('|'));
    assert.equal(await tab.locator('#quickform').count(), 1);
    assert.equal(sql(`SELECT * FROM individual WHERE individual_ref = ${created}`), before);
    // A bad date keeps what was typed; the date as the mask asks for it is saved.
    await tab.fill('#quickform #DOB', '31-Feb-1990');
    await tab.fill('#quickform #Title', 'Ms');
    await Promise.all([tab.waitForResponse(`${site}/quick/save`), tab.click('#save')]);
    assert.deepEqual(await errors(tab), ['Date of birth: give a date such as 17-Apr-1961.']);
    assert.equal(await tab.locator('#quickform #Title').inputValue(), 'Ms');
    await tab.locator('#quickform #DOB').fill('');
    await tab.locator('#quickform #DOB').pressSequentially('17-Apr-1961');
    assert.equal(await tab.locator('#quickform #DOB').inputValue(), '17-Apr-1961');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql(`SELECT title, date(date_of_birth) FROM individual WHERE individual_ref = ${created}`), 'Ms|1961-04-17');

    // ---- a first address gets a location type the form offers ----
    await tab.goto(`${site}/address?person=${created}`);
    await accessible(tab, 'new address');
    const home = sql("SELECT lookup_ref FROM lookup WHERE lookup_code = 'HOME'");
    assert.equal(await tab.locator('select#LocType').inputValue(), home);
    await tab.selectOption('select#LocType', sql("SELECT lookup_ref FROM lookup WHERE lookup_code = 'WORK'"));
    await tab.fill('#Add1', '1 Bridge End');
    await tab.fill('#Town', 'Otley');
    await tab.fill('#PostCode', 'LS21 1AB');
    await Promise.all([tab.waitForURL(/saved=/), tab.click('#save')]);
    assert.equal(sql(`SELECT l.lookup_code FROM individual_loc il JOIN lookup l ON l.lookup_ref = il.type WHERE il.individual_ref = ${created}`), 'WORK');

    // ---- organisations ----
    const orgs = sql('SELECT count(*) FROM organisation');
    await tab.goto(`${site}/organisation/new`);
    await accessible(tab, 'new organisation');
    // An empty name: the form with its message, not an error page.
    [answer] = await Promise.all([tab.waitForResponse(`${site}/organisation/create`), tab.click('#create')]);
    assert.equal(answer.status(), 400);
    assert.deepEqual(await errors(tab), ['Company name: give the organisation\'s name.']);
    assert.equal(await tab.locator('#orgform #CompanyName').count(), 1);
    // Each number or address typed marks its type as needed, and clearing it unmarks it.
    for (const kind of ['emailtype', 'telephonetype']) {
      const input = tab.locator(`#orgform [onkeyup*="'${kind}_mandatory'"]`);
      const marker = tab.locator(`#${kind}_mandatory`);
      await input.press('7');
      assert.equal(await marker.textContent(), '*', kind);
      await input.press('Backspace');
      assert.equal(await marker.textContent(), '', kind);
    }
    // The same name again: the stored one is shown first.
    await tab.fill('#orgform #CompanyName', 'hollis & partners ltd ');
    await tab.fill('#orgform #Email', 'not an email');
    await Promise.all([tab.waitForResponse(`${site}/organisation/create`), tab.click('#create')]);
    assert.deepEqual(await errors(tab), ['E-mail: this is not an e-mail address.']);
    await tab.fill('#orgform #Email', 'office@hollis.example');
    await Promise.all([tab.waitForResponse(`${site}/organisation/create`), tab.click('#create')]);
    assert.equal(await tab.locator('#match a.open-match').getAttribute('href'), '/organisation?org=1');
    assert.equal(sql('SELECT count(*) FROM organisation'), orgs);
    await Promise.all([tab.waitForURL(/created=1/), tab.click('#go-on')]);
    const org = new URL(tab.url()).searchParams.get('org');
    assert.equal(sql(`SELECT email_address FROM email WHERE organisation_ref = ${org}`), 'office@hollis.example');
    await accessible(tab, 'organisation');
    // The organisation page refuses an address that is no e-mail address.
    await tab.fill('#orgform #Email', 'not an email');
    await Promise.all([tab.waitForResponse(`${site}/organisation/save`), tab.click('#save')]);
    assert.deepEqual(await errors(tab), ['E-mail: this is not an e-mail address.']);
    assert.equal(sql(`SELECT email_address FROM email WHERE organisation_ref = ${org}`), 'office@hollis.example');
    await tab.fill('#orgform #CompanyName', '');
    await Promise.all([tab.waitForResponse(`${site}/organisation/save`), tab.click('#save')]);
    assert.ok((await errors(tab)).includes('Company name: give the organisation\'s name.'));

    // An organisation's address page: a first address with its type, an empty town refused.
    await tab.goto(`${site}/organisation?org=${org}`);
    await Promise.all([tab.waitForURL(/\/organisation\/address\?org=/), tab.click('#orgaddress-link')]);
    await accessible(tab, 'organisation address');
    assert.equal(await tab.locator('select#LocType').inputValue(), sql("SELECT lookup_ref FROM lookup WHERE lookup_code = 'HOME'"));
    await tab.fill('#Add1', '9 Bank Street');
    await tab.fill('#PostCode', 'LS1 5AA');
    [answer] = await Promise.all([tab.waitForResponse(`${site}/organisation/address`), tab.click('#save')]);
    assert.equal(answer.status(), 400);
    assert.deepEqual(await errors(tab), ['Town: is a mandatory field.']);
    assert.equal(await tab.locator('#Add1').inputValue(), '9 Bank Street');
    await tab.fill('#Town', 'Leeds');
    await Promise.all([tab.waitForURL(/address=1/), tab.click('#save')]);
    assert.equal(await tab.locator('#note').textContent(), 'Saved the address of hollis & partners ltd.');
    assert.equal(sql(`SELECT l.address1, l.town, ol.main_location FROM organisation_loc ol JOIN location l ON l.location_ref = ol.location_ref WHERE ol.organisation_ref = ${org}`),
      '9 Bank Street|Leeds|Y');
    assert.equal(await tab.locator('#orgaddress-link').textContent(), 'Edit the address');

    // ---- one meaning of a current type: the lists of both person pages agree ----
    const mob = sql("SELECT lookup_ref FROM lookup WHERE lookup_code = 'MOB'");
    const offered = async () => {
      await tab.goto(`${site}/person/new`);
      const onNew = await tab.locator(`#newperson select option[value="${mob}"]`).count();
      await tab.goto(`${site}/person?person=2`);
      const onPerson = await tab.locator(`#telform select option[value="${mob}"]`).count();
      return [onNew > 0, onPerson > 0];
    };
    for (const [validTo, shown] of [['2999-01-01', true], ['2001-01-01', false]]) {
      sql(`UPDATE lookup SET valid_to = '${validTo}' WHERE lookup_ref = ${mob}`);
      assert.deepEqual(await offered(), [shown, shown], `mobile valid to ${validTo}`);
    }
    sql(`UPDATE lookup SET valid_to = NULL WHERE lookup_ref = ${mob}`);

    // ---- the statement names its member and is named after member and programme ----
    await tab.goto(`${site}/statements`);
    await accessible(tab, 'statements');
    const [download] = await Promise.all([tab.waitForEvent('download'), tab.click('a.download')]);
    assert.equal(download.suggestedFilename(), 'Statement Priya Raman - Continuing professional development.docx');
    const file = path.join(process.env.VEXLAN256_WORK, 'statement.docx');
    await download.saveAs(file);
    const text = execFileSync('/usr/bin/python3', ['-c',
      'import docx, sys; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))', file],
    { encoding: 'utf8' });
    assert.match(text, /Dr P Raman\n40 Park Square\nLeeds/);
    assert.doesNotMatch(text, /\[member name\]|\[address\]/);

    // ---- mail merge ----
    const email = (ind) => sql(`SELECT email_ref FROM email WHERE individual_ref = ${ind}`);
    await tab.goto(`${site}/mailmerge?group=1&email=${email(3)}&body=${encodeURIComponent('Dear [FIRSTNAME] of [COMPANY], [ORGADDRESS]')}`);
    await accessible(tab, 'mail merge');
    assert.equal(await tab.locator('#merged').textContent(),
      'Dear Priya of Leeds Heritage Trust, 40 Park Square, Leeds, WEST YORKSHIRE');
    assert.match(await tab.locator('#group-help').textContent(), /user group of this mailing decides which merge fields/);
    // A recipient without an organisation: the page names the fields without a value.
    await tab.goto(`${site}/mailmerge?group=1&email=${email(2)}&body=${encodeURIComponent('Dear [FIRSTNAME] of [COMPANY], [ORGADDRESS]')}`);
    assert.equal(await tab.locator('#failure').textContent(), '[COMPANY], [ORGADDRESS] have no value for David O\'Connor: ' +
      'leave it out of the text, or preview for another recipient.');
    // A field picked from the list goes in at the cursor.
    await tab.locator('#body').fill('Dear , welcome');
    await tab.locator('#body').evaluate((b) => b.setSelectionRange(5, 5));
    await tab.selectOption('#fields', '[FIRSTNAME]');
    assert.equal(await tab.locator('#body').inputValue(), 'Dear [FIRSTNAME], welcome');
    await shot(tab, 'mailmerge');

    // ---- the other pages: accessible, readable at 1280 px and on a phone ----
    const cjk = 'Wáng 王小明';
    sql(`UPDATE individual SET forenames = '${cjk}' WHERE individual_ref = ${created}`);
    const pages = [['/', 'people and organisations'], ['/?q=zzz', 'a search with no match'],
      ['/about', 'about this installation'], ['/reports', 'reports'], ['/report?report=1', 'a report'],
      ['/labels', 'label administration'], ['/address?person=1', 'an address, with its building name'],
      ['/organisation?org=2', 'an organisation with a contact'], ['/contact/new?org=1', 'new contact'],
      ['/person?person=999', 'an error page'], ['/no/such/page', 'a missing page']];
    for (const [url, what] of pages) {
      await tab.goto(`${site}${url}`);
      await accessible(tab, what);
    }
    await tab.goto(`${site}/address?person=1`);
    assert.match(await tab.locator('#building').textContent(), /^Building name: Rose House /);
    const link = await (async () => {
      await tab.goto(`${site}/report?report=1`);
      return tab.locator('a.render').first().getAttribute('href');
    })();
    await tab.goto(`${site}${link}`);
    await accessible(tab, 'a report link');
    for (const [width, height, name] of [[1280, 900, 'index-1280'], [390, 844, 'index-phone']]) {
      await tab.setViewportSize({ width, height });
      for (const url of ['/', '/person?person=1', '/about']) {
        await tab.goto(`${site}${url}`);
        // Nothing sticks out of the page: a wide list scrolls inside its own box.
        const overflow = await tab.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(overflow <= 0, `${url} at ${width} px is ${overflow} px too wide`);
      }
      await tab.goto(`${site}/?q=${encodeURIComponent('王')}`);
      assert.equal(await tab.locator("#people a.person").first().textContent(), `Ms ${cjk} Raman`);
      await shot(tab, name);
    }

    assert.deepEqual(problems, []);
    console.log(`accessibility checked on: ${[...checked].join(', ')}`);
    console.log('admin e2e: all checks passed');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
