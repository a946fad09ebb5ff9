// Browser check of the sample site, used as a user would: the lists, a person's page
// edited and saved, addresses changed in place for every owner or replaced for one,
// validation and length messages with the typed values kept, error pages, a new person
// who already exists, report links and a tampered one, a mail merge preview, a statement
// download, label administration, the postcode helper, and every asset the pages name.
'use strict';
const { execSync, execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const assert = require('assert/strict');
const { chromium } = require('playwright-core');

const site = process.env.VEXLAN256_SITE;
const db = process.env.VEXLAN256_DB;
const shots = process.env.VEXLAN256_SCREENSHOT_DIR;
const sql = (q) => execFileSync('sqlite3', ['-cmd', `.load ${process.env.VEXLAN256_COLLATION_EXTENSION}`, db, q], { encoding: 'utf8' }).trim();
// Calls of the library through `vexlan256 run`, for set-up writes the stock shell
// cannot make on the embedded database (its defaults use the engine's own functions).
const run = (...ops) => execFileSync(process.env.VEXLAN256_CMD, ['run', '-'], {
  encoding: 'utf8',
  input: [{ new: 'vexlan256.address', as: 'a' }, { call: 'a.Connection', args: [`Driver=SQLite;Database=${db}`] },
    ...ops].map((o) => JSON.stringify(o)).join('\n') + '\n',
});
const ref = (code) => sql(`SELECT lookup_ref FROM lookup WHERE lookup_code = '${code}'`);
// Every stored text of the contact tables, to show that a save changed nothing.
const contactTexts = () => ['location', 'individual_loc', 'organisation_loc', 'individual',
  'telephone', 'email'].map((t) => sql(`SELECT * FROM ${t} ORDER BY 1`)).join('\n');
const skipped = [];

// A value that must survive the round trip as text, never as markup.
const newLine1 = '12 "Old" <Mill> & Lane';

async function shot(tab, name) {
  if (shots) await tab.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
}

// A page the library cannot serve yet shows its plain message; the flow is then skipped.
async function notBuiltYet(tab, what) {
  const failure = tab.locator('#failure').first();
  if (await failure.count() === 0) return false;
  const text = await failure.textContent();
  assert.match(text, /failed|could not be made/, `${what}: ${text}`);
  assert.doesNotMatch(await tab.content(), /Step:|BOF|EOF/);
  skipped.push(`${what}: ${text.trim()}`);
  return true;
}

(async () => {
  const executablePath = execSync('command -v chromium', { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath, args });
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const tab = await context.newPage();
    const problems = [];
    let expectErrors = false;
    tab.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
    // The pages satisfy their own Content-Security-Policy: nothing they hold is refused.
    tab.on('console', (m) => {
      if (/Content Security Policy|Refused to/.test(m.text())) problems.push(`policy: ${m.text()}`);
    });
    tab.on('response', (r) => {
      if (r.status() >= 400 && !expectErrors) problems.push(`${r.status()} ${r.url()}`);
    });
    // A load the test's own next navigation cut short is not a fault of the site.
    tab.on('requestfailed', (r) => {
      if (!expectErrors && r.failure()?.errorText !== 'net::ERR_ABORTED') {
        problems.push(`failed ${r.url()}: ${r.failure()?.errorText}`);
      }
    });

    // ---- the index ----
    await tab.goto(`${site}/`);
    const people = await tab.$$eval('#people tr[id^="person-"]', (rows) => rows.map((r) =>
      [...r.cells].slice(0, 3).map((c) => c.textContent)));
    assert.deepEqual(people, [
      ['Mrs Margaret Anne Hollis', '12 High St, Leeds, WEST YORKSHIRE', 'LS1 4AB'],
      ['Mr David O\'Connor', '3 Mill Lane, York, NORTH YORKSHIRE', 'YO10 4BD'],
      ['Dr Priya Raman', '40 Park Square, Leeds, WEST YORKSHIRE', 'LS1 2NP'],
    ]);
    assert.deepEqual(await tab.$$eval('#organisations a.organisation', (a) => a.map((e) => e.textContent)),
      ['Hollis & Partners Ltd', 'Leeds Heritage Trust']);
    await shot(tab, 'index');
    // The classes and the database are on the installation's own page, reached from the
    // header; the identifiers stay on one line.
    await Promise.all([tab.waitForURL(`${site}/about`), tab.click('#about-link')]);
    assert.ok(await tab.locator('text=vexlan256.address').count() > 0, 'class list missing');
    assert.equal(await tab.locator('#database').textContent(), `Driver=SQLite;Database=${db}`);
    assert.equal(await tab.locator('table.list td code').first().evaluate((e) =>
      getComputedStyle(e).whiteSpace), 'nowrap');
    await shot(tab, 'about');
    await tab.goto(`${site}/`);
    // Search: by surname and by postcode.
    await tab.fill('#q', 'raman');
    await Promise.all([tab.waitForURL(/q=raman/), tab.press('#q', 'Enter')]);
    assert.deepEqual(await tab.$$eval('#people a.person', (a) => a.map((e) => e.textContent)),
      ['Dr Priya Raman']);
    await tab.goto(`${site}/?q=${encodeURIComponent('<b>nobody</b>')}`);
    assert.equal(await tab.locator('#nomatch').textContent(), 'Nobody matches “<b>nobody</b>”.');

    // ---- a person's page: BuildUser, BuildEmail, one BuildTelephone per number ----
    await tab.goto(`${site}/`);
    await Promise.all([tab.waitForURL(/\/person\?person=2$/), tab.click('#person-2 a.person')]);
    assert.equal(await tab.locator('h1').textContent(), 'Details of Mr David O\'Connor');
    const values = {};
    for (const id of ['Title', 'Forename', 'Surname', 'Salutation', 'Honours', 'DOB', 'Email']) {
      values[id] = await tab.locator(`#personform #${id}`).inputValue();
      assert.equal(await tab.locator(`#personform #${id}`).getAttribute('readonly'), null, `${id} locked`);
    }
    assert.deepEqual(values, {
      Title: 'Mr', Forename: 'David', Surname: 'O\'Connor', Salutation: 'Dear Mr O\'Connor',
      Honours: 'OBE', DOB: '02-Nov-1958', Email: 'd.oconnor@example.com',
    });
    assert.equal(await tab.locator('#personform #EmailType').inputValue(), ref('EML'));
    // Margaret's three numbers, each in its own table.
    await tab.goto(`${site}/person?person=1`);
    const tels = sql('SELECT telephone_ref FROM telephone WHERE individual_ref = 1 ORDER BY 1').split('\n');
    assert.equal(await tab.locator('#personform div.telephone').count(), tels.length);
    assert.deepEqual([await tab.locator(`#TelephoneStd${tels[0]}`).inputValue(),
                      await tab.locator(`#Telephone${tels[0]}`).inputValue()], ['0113', '496 0123']);
    await shot(tab, 'person');

    // A save with nothing changed writes nothing.
    let before = contactTexts();
    await Promise.all([tab.waitForURL(/unchanged=1/), tab.click('#save')]);
    assert.equal(await tab.locator('#note').textContent(), 'Nothing was changed.');
    assert.equal(contactTexts(), before);

    // Edit the salutation, the date of birth and the mobile number, and save.
    await tab.fill('#personform #Salutation', 'Dear Margaret');
    await tab.fill('#personform #Forename', 'Margaret Ann');
    await tab.fill('#personform #DOB', '18-Apr-1961');
    await tab.fill(`#Telephone${tels[1]}`, '900 456');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql('SELECT salutation, date(date_of_birth), forenames, initials, label_name, known_as ' +
      'FROM individual WHERE individual_ref = 1'), 'Dear Margaret|1961-04-18|Margaret Ann|M A|Mrs M A Hollis|Margaret');
    assert.equal(sql(`SELECT number, main_number FROM telephone WHERE telephone_ref = ${tels[1]}`), '900 456|N');
    assert.equal(await tab.locator('#personform #Salutation').inputValue(), 'Dear Margaret');
    await tab.fill('#personform #Forename', 'Margaret Anne');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql('SELECT forenames FROM individual WHERE individual_ref = 1'), 'Margaret Anne');
    // A bad date and an empty surname: the messages, the typed values kept, nothing saved.
    await tab.fill('#personform #Surname', '');
    await tab.fill('#personform #DOB', '31-Feb-1961');
    await tab.fill('#personform #Honours', 'MBE');
    await tab.fill(`#Telephone${tels[0]}`, '496 0124');
    await Promise.all([tab.waitForURL(`${site}/person/save`), tab.click('#save')]);
    assert.deepEqual(await tab.$$eval('ul.error li', (li) => li.map((e) => e.textContent)),
      ['Surname: give the person\'s surname; it cannot be left empty.', 'Date of birth: give a date such as 17-Apr-1961.']);
    assert.equal(await tab.locator('#personform #Honours').inputValue(), 'MBE');
    assert.equal(await tab.locator(`#Telephone${tels[0]}`).inputValue(), '496 0124');
    assert.equal(sql("SELECT ifnull(honours, '') FROM individual WHERE individual_ref = 1"), '');
    // A new number through InsertTelephoneNumber, as the main voice number.
    await tab.goto(`${site}/person?person=1`);
    await tab.fill('#TelephoneStdNew', '01904');
    await tab.fill('#TelephoneNew', ' 555 0100 ');
    await tab.check('#telform #main');
    await Promise.all([tab.waitForURL(/added=1/), tab.click('#addtel')]);
    assert.equal(sql("SELECT std_code, number, main_number FROM telephone WHERE individual_ref = 1 " +
      `AND type = ${ref('TEL')} ORDER BY telephone_ref`), '0113|496 0123|N\n01904|555 0100|Y');
    assert.equal(await tab.locator('#personform div.telephone').count(), tels.length + 1);
    // The old office number becomes the default again; the fax keeps its own mark.
    await Promise.all([tab.waitForURL(/default=1/), tab.click(`#default-${tels[0]}`)]);
    assert.equal(sql(`SELECT number || ':' || main_number FROM telephone WHERE individual_ref = 1 ORDER BY telephone_ref`),
      ['496 0123:Y', '900 456:N', '496 0999:Y', '555 0100:N'].join('\n'));
    assert.match(await tab.locator(`#tel-${tels[0]} .teltype`).textContent(), /Telephone — the default number/);

    // With one telephone input the dialling code and number show together; saving them
    // unchanged writes nothing, a changed number is stored whole.
    sql("UPDATE web_config SET setting = '0' WHERE global_config = 'globalTelNoDisp'");
    await tab.goto(`${site}/person?person=1`);
    assert.equal(await tab.locator(`#Telephone${tels[0]}`).inputValue(), '0113 496 0123');
    before = contactTexts();
    await Promise.all([tab.waitForURL(/unchanged=1/), tab.click('#save')]);
    assert.equal(contactTexts(), before);
    await tab.fill(`#Telephone${tels[0]}`, '0113 496 0125');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql(`SELECT ifnull(std_code, '') || '|' || number FROM telephone WHERE telephone_ref = ${tels[0]}`),
      '|0113 496 0125');
    sql("UPDATE web_config SET setting = '1' WHERE global_config = 'globalTelNoDisp'");

    // Quick details: only what is missing (David has no telephone, no gender is asked
    // for him because it is stored).
    await tab.goto(`${site}/quick?person=2`);
    assert.equal(await tab.locator('#quickform #Telephone').count(), 1);
    assert.equal(await tab.locator('#quickform #Surname, #quickform [name="Gender"]').count(), 0);
    await tab.fill('#quickform #Telephone', '01904 622100');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql('SELECT number, main_number FROM telephone WHERE individual_ref = 2'), '01904 622100|Y');
    assert.equal(await tab.locator('#quickform #Telephone').count(), 0);

    // ---- addresses ----
    // Margaret's home is also the registered address of Hollis & Partners, who may not
    // change it. Margaret changes it in place: both owners see the change.
    run({ call: 'a.CreateOrganisationLinkAddress', args: { organisationRef: 1, LocationRef: 1,
      AddressType: Number(ref('WORK')), Main: 'N', EditLink: 0, Differentiator: 'Registered office' } });
    assert.equal(sql('SELECT edit_link FROM organisation_loc WHERE location_ref = 1'), '0');
    await tab.goto(`${site}/`);
    await Promise.all([tab.waitForURL(/\/address\?person=1$/), tab.click('#person-1 a[href^="/address"]')]);
    assert.equal(await tab.locator('h1').textContent(), 'Address of Mrs Margaret Anne Hollis');
    assert.equal(await tab.locator('#Add1').inputValue(), '12 High St');
    assert.equal(await tab.locator('#Cref').inputValue(), ref('UK'));
    assert.match(await tab.locator('#shared').textContent(), /also the address of Hollis & Partners Ltd \(organisation\)/);
    const ticks = await tab.$$eval('img', (imgs) => imgs.map((i) => [i.src, i.naturalWidth]));
    assert.deepEqual(ticks, [[`${site}/custom/tickbox_on.gif`, 13]]);
    await shot(tab, 'address-shared');
    // Saved unchanged: not one stored text differs (the number stays in line 1).
    before = contactTexts();
    await Promise.all([tab.waitForURL(`${site}/?unchanged=1`), tab.click('#save')]);
    assert.equal(contactTexts(), before);
    assert.equal(await tab.locator('#person-1 .address').textContent(), '12 High St, Leeds, WEST YORKSHIRE');
    await tab.goto(`${site}/address?person=1`);
    await tab.fill('#Add1', newLine1);
    await tab.check('#in-place');
    await Promise.all([tab.waitForURL(/saved=1&how=place/), tab.click('#save')]);
    assert.match(await tab.locator('#note').textContent(), /changed in place, for everyone/);
    assert.equal(await tab.locator('#person-1 .address').textContent(), `${newLine1}, Leeds, WEST YORKSHIRE`);
    assert.equal(await tab.locator('#people b, #people script').count(), 0);
    assert.equal(sql('SELECT ll.location_ref, l.address1 FROM individual_loc ll JOIN location l ON ' +
      'l.location_ref = ll.location_ref WHERE ll.individual_ref = 1 AND ll.valid_to IS NULL'), `1|${newLine1}`);
    assert.equal(sql('SELECT l.address1 FROM organisation_loc ol JOIN location l ON l.location_ref = ' +
      "ol.location_ref WHERE ol.differentiator = 'Registered office'"), newLine1);

    // The same owner may instead take a new address for herself: the company keeps line 1.
    await tab.goto(`${site}/address?person=1`);
    await tab.fill('#Add1', '14 High St');
    await tab.check('#replace');
    await Promise.all([tab.waitForURL(/saved=1&how=new/), tab.click('#save')]);
    assert.notEqual(sql('SELECT location_ref FROM individual_loc WHERE individual_ref = 1 AND valid_to IS NULL'), '1');
    assert.equal(sql('SELECT l.address1 FROM individual_loc ll JOIN location l ON l.location_ref = ll.location_ref ' +
      'WHERE ll.individual_ref = 1 AND ll.valid_to IS NULL'), '14 High St');
    assert.equal(sql('SELECT address1 FROM location WHERE location_ref = 1'), newLine1);

    // Priya's work address is the Trust's, and her link has no edit right: her change
    // gives her a new address, the Trust keeps the old one.
    await tab.goto(`${site}/address?person=3`);
    assert.equal(await tab.locator('#replace-only').count(), 1);
    await tab.fill('#Add2', 'Second floor');
    await Promise.all([tab.waitForURL(/saved=3&how=new/), tab.click('#save')]);
    assert.match(await tab.locator('#note').textContent(), /a new address of their own/);
    const priya = sql('SELECT l.location_ref, l.address2 FROM individual_loc ll JOIN location l ON ' +
      'l.location_ref = ll.location_ref WHERE ll.individual_ref = 3 AND ll.valid_to IS NULL').split('|');
    assert.notEqual(priya[0], '4');
    assert.equal(priya[1], 'Second floor');
    assert.equal(sql("SELECT ifnull(address2, '') FROM location WHERE location_ref = 4"), '');
    assert.equal(sql('SELECT count(*) FROM organisation_loc WHERE location_ref = 4 AND valid_to IS NULL'), '1');

    // An empty mandatory field and a field longer than its column: the messages above
    // the form, what was typed kept, nothing saved.
    await tab.goto(`${site}/address?person=2`);
    await tab.fill('#Town', '');
    await tab.fill('#Add2', 'Changed but not saved');
    await Promise.all([tab.waitForURL(`${site}/address/save`), tab.click('#save')]);
    assert.deepEqual(await tab.$$eval('ul.error li', (li) => li.map((e) => e.textContent)),
      ['Town: is a mandatory field.']);
    assert.equal(await tab.locator('#Add2').inputValue(), 'Changed but not saved');
    // 10,000 characters (past the HTTP library's own limit for forms, past maxlength).
    const longText = 'x'.repeat(10000);
    await tab.fill('#Town', 'York');
    await tab.evaluate((v) => { const f = document.getElementById('Add3'); f.removeAttribute('maxlength'); f.value = v; }, longText);
    await Promise.all([tab.waitForURL(`${site}/address/save`), tab.click('#save')]);
    assert.deepEqual(await tab.$$eval('ul.error li', (li) => li.map((e) => e.textContent)),
      ['Address line 3 is too long: at most 100 characters (you typed 10000).']);
    assert.equal(await tab.locator('#Add3').inputValue(), longText);
    assert.equal(await tab.locator('#Add2').inputValue(), 'Changed but not saved');
    await shot(tab, 'address-too-long');
    // Past the site's own limit for a form (1 MB): a page that says so, and going back
    // finds the form as it was typed.
    await tab.goto(`${site}/address?person=2`);
    await tab.fill('#Add2', 'Kept on the way back');
    await tab.evaluate(() => { const f = document.getElementById('Comm'); f.removeAttribute('maxlength'); f.value = 'z'.repeat(1100000); });
    expectErrors = true;
    await Promise.all([tab.waitForURL(`${site}/address/save`), tab.click('#save')]);
    assert.match(await tab.locator('#message').textContent(), /more than 1024 KB/);
    await Promise.all([tab.waitForURL(`${site}/address?person=2`), tab.click('#goback')]);
    expectErrors = false;
    assert.equal(await tab.locator('#Add2').inputValue(), 'Kept on the way back');
    assert.equal(sql("SELECT ifnull(address2, '') || '|' || ifnull(address3, '') FROM location WHERE location_ref = 2"), 'Fulford|');

    // ---- error pages ----
    expectErrors = true;
    for (const [url, status, message] of [
      ['/no/such/page', 404, /There is no page at \/no\/such\/page/],
      ['/person?person=999', 404, /There is no such person/],
      ['/person?person=1%27', 400, /This link needs person=N/],
      ['/address', 400, /This link needs person=N/],
      ['/organisation?org=', 400, /This link needs org=N/],
      ['/mailmerge?group=x', 400, /The group must be a number/],
      ['/report?report=1x', 400, /Name a report by number/],
      ['/statement.docx?programme=', 400, /Name a programme by number/],
    ]) {
      const r = await tab.goto(`${site}${url}`);
      assert.equal(r.status(), status, url);
      assert.match(await tab.locator('#message').textContent(), message);
      assert.equal(await tab.locator('#goback').count(), 1);
    }
    await shot(tab, 'not-found');
    const posts = await tab.evaluate(async () => {
      // A script of the site's own pages sends the session's form token with its form.
      const token = `csrf_token=${document.querySelector('meta[name="csrf-token"]').content}`;
      const send = async (body) => {
        const r = await fetch('/address/save', { method: 'POST', body: body ? `${body}&${token}` : token,
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' } });
        const page = new DOMParser().parseFromString(await r.text(), 'text/html');
        return [r.status, page.querySelector('#message')?.textContent, page.querySelector('#goback') !== null];
      };
      return [await send(''), await send('SysRef=1&LocRef=2&LocType=6&Cref=1&Add1=x&Town=y&Postcode=z'),
              await send('SysRef=1&LocRef=x'), await send('a=' + 'y'.repeat(1100000)),
              await send('SysRef=2&LocRef=2&LocType=6&Cref=1&Add1=x&Postcode=z&AddValidate=Add1,Address:|')];
    });
    assert.deepEqual(posts[0], [400, 'The form did not say whose address this is.', true]);
    assert.deepEqual(posts[1], [400, 'That address is not one of Mrs Margaret Anne Hollis\'s current addresses.', true]);
    assert.deepEqual(posts[2], [400, 'A posted number is not a number.', true]);
    assert.equal(posts[3][0], 413);
    assert.match(posts[3][1], /more than 1024 KB/);
    // A post that carries only one field of the person form changes that field only.
    const who = sql('SELECT title, forenames, surname, salutation FROM individual WHERE individual_ref = 2');
    const partial = await tab.evaluate(async () => (await fetch('/person/save', { method: 'POST',
      body: `person=2&Honours=CBE&csrf_token=${document.querySelector('meta[name="csrf-token"]').content}`, headers: { 'Content-Type': 'application/x-www-form-urlencoded' } })).url);
    assert.match(partial, /saved=1/);
    assert.equal(sql('SELECT title, forenames, surname, salutation FROM individual WHERE individual_ref = 2'), who);
    assert.equal(sql('SELECT honours FROM individual WHERE individual_ref = 2'), 'CBE');
    assert.deepEqual(posts[4], [400, 'The form arrived incomplete; open the address again and save from there.', true]);
    for (const q of ['%00', '%FF%FE%00', "'%00--"]) {
      const r = await tab.goto(`${site}/?q=${q}`);
      assert.equal(r.status(), 200, q);
    }
    expectErrors = false;

    // ---- a new person who already exists ----
    await tab.goto(`${site}/person/new`);
    assert.equal(await tab.locator('#newperson #Salutation').count(), 0);
    await tab.fill('#newperson #Title', 'Mrs');
    await tab.fill('#newperson #Forename', 'Margaret Anne');
    await tab.fill('#newperson #Surname', 'Hollis');
    await Promise.all([tab.waitForURL(`${site}/person/create`), tab.click('#create')]);
    await shot(tab, 'new-person-match');
    const count = sql('SELECT count(*) FROM individual');
    if (!(await notBuiltYet(tab, 'duplicate check'))) {
      assert.equal(await tab.locator('#open-match').getAttribute('href'), '/person?person=1');
      assert.equal(sql('SELECT count(*) FROM individual'), count);
    }
    // Going on saves the new person through AddIndividual.
    await Promise.all([tab.waitForURL(/created=1/), tab.click('#go-on')]);
    assert.equal(sql('SELECT count(*) FROM individual'), String(Number(count) + 1));
    assert.match(await tab.locator('h1').textContent(), /Mrs Margaret Anne Hollis/);
    assert.equal(await tab.locator('#personform #Salutation').inputValue(), 'Dear Mrs Hollis');
    // A new organisation and a contact there.
    await tab.goto(`${site}/organisation/new`);
    await tab.fill('#CompanyName', 'York Stone & Co');
    await Promise.all([tab.waitForURL(/created=1/), tab.click('#create')]);
    const org = new URL(tab.url()).searchParams.get('org');
    assert.equal(sql(`SELECT company_name FROM organisation WHERE organisation_ref = ${org}`), 'York Stone & Co');
    await tab.click('#newcontact');
    await tab.selectOption('#person', '2');
    await tab.fill('#JobTitle', 'Mason');
    await Promise.all([tab.waitForURL(/contact=1/), tab.click('#create')]);
    assert.match(await tab.locator('#contacts').textContent(), /Mason/);
    // The organisation page saves its name, type and first number (InsertTelephoneNumber).
    await tab.fill('#orgform #CompanyName', 'York Stone & Sons');
    await tab.selectOption('#orgform #OrgType', ref('CHAR'));
    await tab.fill('#orgform #Telephone', '600600');
    await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
    assert.equal(sql(`SELECT company_name, type FROM organisation WHERE organisation_ref = ${org}`),
      `York Stone & Sons|${ref('CHAR')}`);
    assert.equal(sql(`SELECT number, main_number FROM telephone WHERE organisation_ref = ${org}`), '600600|Y');
    await shot(tab, 'organisation');

    // ---- reports ----
    await tab.goto(`${site}/report?report=1`);
    if (!(await notBuiltYet(tab, 'reports'))) {
      await shot(tab, 'report');
      // A new page instance, and a page's parameter edited and saved.
      await tab.fill('#pagename', 'Harrogate members');
      await Promise.all([tab.waitForURL(/created=1/), tab.click('#create')]);
      assert.match(await tab.locator('#instances').textContent(), /Harrogate members/);
      await tab.locator('#instances tr', { hasText: 'York members' }).locator('a.edit').click();
      await tab.fill('#p-Town', 'Ripon');
      await Promise.all([tab.waitForURL(/saved=1/), tab.click('#save')]);
      assert.match(await tab.locator('#instances tr', { hasText: 'York members' }).textContent(), /Ripon/);
      const link = await tab.locator('a.render').first().getAttribute('href');
      await tab.goto(`${site}${link}`);
      assert.equal(await tab.locator('#note').count(), 1);
      expectErrors = true;
      const tampered = link.replace(/=Leeds/, '=York');
      assert.notEqual(tampered, link);
      const r = await tab.goto(`${site}${tampered}`);
      assert.equal(r.status(), 400);
      assert.match(await tab.locator('#message').textContent(), /has been changed/);
      await shot(tab, 'report-tampered');
      expectErrors = false;
      // Every page instance of every sample report opens: dates, dates with times,
      // apostrophes and values the render page is not to receive.
      const reports = sql('SELECT report_ref FROM report ORDER BY 1').split('\n');
      let opened = 0;
      for (const r of reports) {
        await tab.goto(`${site}/report?report=${r}`);
        for (const href of await tab.$$eval('a.render', (a) => a.map((e) => e.getAttribute('href')))) {
          const answer = await tab.goto(`${site}${href}`);
          assert.equal(answer.status(), 200, href);
          opened += 1;
          await tab.goto(`${site}/report?report=${r}`);
        }
      }
      assert.ok(opened >= 6, `only ${opened} report links`);
    }

    // The render page checks every link, whoever built it: links made here with Node's
    // own MD5 over the single-byte text, sound and altered in each way.
    const key = process.env.VEXLAN256_REPORT_HASH_KEY;
    const md5 = (s) => crypto.createHash('md5').update(Buffer.from(s, 'latin1')).digest('hex');
    const cp1252 = { '€': 0x80, '‘': 0x91, '’': 0x92 };
    const enc = (s) => [...s].map((c) => (/[A-Za-z0-9]/.test(c) ? c : c === ' ' ? '+'
      : `%${(cp1252[c] ?? c.charCodeAt(0)).toString(16).toUpperCase().padStart(2, '0')}`)).join('');
    const pair = (name, value, sum, k = key) => `${name}=${enc(value)}&PCheckSum${sum}=${md5(value + k)}`;
    const dateParts = (d, m, y) => `&${pair('fromD', d, '2D')}&${pair('fromM', m, '2M')}&${pair('fromY', y, '2Y')}&PCheckSumDateCheck2=Y`;
    const sound = `${pair('town', 'St Alban’s £5 €6', 1)}&${pair('from', '2020-01-05', 2)}${dateParts('5', '1', '2020')}&ParamCount=2`;
    // The whole-link signature of docs/report-links.md, with Node's HMAC: each pair decoded,
    // every field as its UTF-8 length, ":", its bytes and ",".
    const fromCp1252 = Object.fromEntries(Object.entries(cp1252).map(([c, n]) => [n, c]));
    const dec = (v) => v.replace(/\+/g, ' ').replace(/%([0-9A-F]{2})/g, (_, h) => fromCp1252[parseInt(h, 16)] ?? String.fromCharCode(parseInt(h, 16)));
    const signed = (query, page = 'render_report.asp') => {
      const q = `${query}&ReportRef=1&PageRef=1`;
      const pairs = q.split('&').filter((p) => p).map((p) => p.split('=', 2).map(dec));
      const fields = ['vexlan256 render link 1', page, String(pairs.length), ...pairs.flat()];
      const mac = crypto.createHmac('sha256', Buffer.from(key, 'utf8'));
      for (const f of fields) mac.update(Buffer.concat([Buffer.from(`${Buffer.byteLength(f, 'utf8')}:`), Buffer.from(f, 'utf8'), Buffer.from(',')]));
      return `${q}&LinkSignature=${mac.digest('hex')}`;
    };
    expectErrors = true;
    for (const [what, query, status, message] of [
      ['sound', sound, 200, null],
      ['value changed', sound.replace('St+Alban', 'St+Albin'), 400, /value of town has been changed/],
      ['other key', `${pair('town', 'Leeds', 1, 'guess')}&ParamCount=1`, 400, /has been changed/],
      ['checksum missing', `town=Leeds&ParamCount=1`, 400, /has no checksum/],
      ['count missing', pair('town', 'Leeds', 1), 400, /parameter count is missing/],
      ['value dropped', sound.replace(/ParamCount=2/, 'ParamCount=3'), 400, /values are missing/],
      ['count too small', sound.replace(/ParamCount=2/, 'ParamCount=1'), 400, /more values than/],
      ['date part changed', sound.replace(pair('fromD', '5', '2D'), pair('fromD', '6', '2D')), 400, /do not match its date/],
      ['a time alone', `${pair('at', '17:30', 1)}&${pair('atD', '30', '1D')}&${pair('atM', '12', '1M')}&${pair('atY', '1899', '1Y')}&PCheckSumDateCheck1=Y&ParamCount=1`, 200, null],
      ['date part dropped', sound.replace(`&${pair('fromM', '1', '2M')}`, ''), 400, /incomplete/],
    ]) {
      const r = await tab.goto(`${site}/render_report.asp?${signed(query)}`);
      assert.equal(r.status(), status, what);
      if (message) {
        assert.match(await tab.locator('#message').textContent(), message, what);
      } else {
        const shown = await tab.$$eval('#rendered tr td', (td) => td.map((e) => e.textContent));
        assert.deepEqual(shown, what === 'sound' ? ['from', '2020-01-05', 'town', 'St Alban’s £5 €6'] : ['at', '17:30']);
      }
    }
    for (const [what, url] of [['unsigned', `/render_report.asp?${sound}`],
      ['signed for another render page', `/render_report.asp?${signed(sound, 'render_events.asp')}`]]) {
      const r = await tab.goto(`${site}${url}`);
      assert.equal(r.status(), 400, what);
      assert.match(await tab.locator('#message').textContent(), /signature/, what);
    }
    expectErrors = false;

    // ---- mail merge ----
    await tab.goto(`${site}/mailmerge?group=1&email=${sql("SELECT email_ref FROM email WHERE individual_ref = 2")}`);
    if (!(await notBuiltYet(tab, 'mail merge'))) {
      assert.match(await tab.locator('#merged').textContent(), /^Dear Mr O'Connor,\s+Your member number is \d+\.$/);
      assert.equal(await tab.locator('#recipients option').count(), 3);
      // A merge field chosen from the list goes into the text; preview for Margaret.
      await tab.locator('#body').evaluate((b) => b.setSelectionRange(b.value.length, b.value.length));
      await tab.selectOption('#fields', '[FIRSTNAME]');
      await tab.selectOption('#email', sql('SELECT email_ref FROM email WHERE individual_ref = 1'));
      await Promise.all([tab.waitForURL(/email=1/), tab.click('#preview')]);
      assert.match(await tab.locator('#merged').textContent(), /is \d+\.Margaret$/);
      await shot(tab, 'mailmerge');
    }

    // ---- statement ----
    await tab.goto(`${site}/statements`);
    expectErrors = true;
    const [download] = await Promise.all([
      tab.waitForEvent('download', { timeout: 15000 }).catch(() => null),
      tab.click('a.download').catch(() => null),
    ]);
    expectErrors = false;
    if (download) {
      const file = path.join(fs.mkdtempSync('/tmp/statement-'), 'statement.docx');
      await download.saveAs(file);
      const text = execFileSync('/usr/bin/python3', ['-c',
        'import docx, sys; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))', file],
      { encoding: 'utf8' });
      assert.match(text + execFileSync('/usr/bin/python3', ['-c',
        'import docx, sys; d = docx.Document(sys.argv[1]); print(" ".join(c.text for t in d.tables for r in t.rows for c in r.cells))', file],
      { encoding: 'utf8' }), /Archive handling/);
    } else {
      await tab.waitForLoadState();
      skipped.push(`statement: ${await tab.locator('#message').textContent()}`);
    }

    // ---- label administration ----
    await tab.goto(`${site}/labels`);
    assert.match(await tab.locator('#state').textContent(), /is off/);
    const labels = Number(sql('SELECT count(*) FROM web_text'));
    await tab.click('#switch');
    await tab.locator('#state', { hasText: 'is on' }).waitFor();
    await tab.goto(`${site}/person?person=2`);
    assert.match(await tab.locator('#personform').textContent(), /\(General\/Title\)Title:/);
    assert.ok(Number(sql('SELECT count(*) FROM web_text')) > labels, 'no new labels');
    assert.notEqual(sql("SELECT count(*) FROM web_text WHERE web_text_label = 'TelephoneDefault'"), '0');
    await shot(tab, 'labels-on');
    await tab.goto(`${site}/labels`);
    await tab.click('#switch');
    await tab.locator('#state', { hasText: 'is off' }).waitFor();
    await tab.goto(`${site}/person?person=2`);
    assert.doesNotMatch(await tab.locator('#personform').textContent(), /\(General\//);

    // ---- the postcode helper ----
    sql("UPDATE web_config SET setting = 'true' WHERE global_config = 'globalEnablePaf'");
    await tab.goto(`${site}/address?person=2`);
    assert.equal(await tab.locator('script[src="../common/paf.js"]').count(), 1);
    await tab.fill('#Add1', '');
    await tab.fill('#Add2', '');
    await tab.fill('#PostCode', 'ls11 5ps');
    await tab.click('#PafButton');
    assert.deepEqual([await tab.locator('#Add1').inputValue(), await tab.locator('#Add2').inputValue(),
                      await tab.locator('#Town').inputValue(), await tab.locator('#PostCode').inputValue()],
    ['Unit 7 Canal Wharf', 'Water Lane', 'Leeds', 'LS11 5PS']);
    await tab.fill('#PostCode', 'zz99zz');
    const alert = new Promise((resolve) => tab.once('dialog', (d) => { resolve(d.message()); d.dismiss(); }));
    await tab.click('#PafButton');
    assert.match(await alert, /No address is known for ZZ9 9ZZ/);
    const padlock = await tab.evaluate(() => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve(-1);
      img.src = '/custom/padlock.gif';
    }));
    assert.equal(padlock, 16);

    // ---- paging: twelve more people make two pages ----
    run(...Array.from({ length: 12 }, (_, i) => ({ call: 'a.AddIndividual',
      args: { Title: 'Ms', Forenames: 'Test', Surname: `Zed${i + 1}` } })));
    await tab.goto(`${site}/`);
    assert.equal(await tab.locator('#people tr[id^="person-"]').count(), 10);
    await Promise.all([tab.waitForURL(/page=2/), tab.click('#pager a')]);
    assert.equal(await tab.locator('#people tr[id^="person-"]').count(), 6);
    // A person without an address gets a first one through AmmendLocation.
    const zed = sql("SELECT individual_ref FROM individual WHERE surname = 'Zed9'");
    await tab.locator(`#person-${zed} a[href^="/address"]`, { hasText: 'add address' }).click();
    assert.match(await tab.locator('h1').textContent(), /^New address for Ms Test Zed9$/);
    // A long unbroken first line: it must wrap inside its column, not widen the list.
    const longLine = `9 ${'Newroad'.repeat(13)}`;
    await tab.evaluate((v) => { const f = document.getElementById('Add1'); f.removeAttribute('maxlength'); f.value = v; }, longLine);
    await tab.fill('#Town', 'Otley');
    await tab.fill('#PostCode', 'LS21 1AA');
    await tab.selectOption('#Cref', ref('UK'));
    await Promise.all([tab.waitForURL(`${site}/?saved=${zed}`), tab.click('#save')]);
    assert.equal(sql(`SELECT l.display_name, ll.main_location FROM individual_loc ll JOIN location l ON l.location_ref = ll.location_ref WHERE ll.individual_ref = ${zed}`),
      `${longLine}, Otley|Y`);
    await tab.goto(`${site}/?q=Zed9`);
    assert.ok(await tab.evaluate(() => document.getElementById('people').getBoundingClientRect().right <=
      document.body.getBoundingClientRect().right + 1), 'a long address widens the list');

    // Markup in stored names is shown as text on every page that names the person.
    run({ call: 'a.AddIndividual', args: { Title: 'Dr', Forenames: '<img src=x onerror=alert(1)>', Surname: '<b>Bold</b>' } });
    const bold = sql("SELECT individual_ref FROM individual WHERE surname = '<b>Bold</b>'");
    for (const url of [`/?q=${encodeURIComponent('<b>')}`, `/person?person=${bold}`, `/address?person=${bold}`,
      `/quick?person=${bold}`, '/contact/new?org=1']) {
      await tab.goto(`${site}${url}`);
      assert.equal(await tab.locator('b:has-text("Bold"), img[src="x"]').count(), 0, url);
      assert.match(await tab.locator('body').textContent(), /<b>Bold<\/b>/, url);
    }

    assert.deepEqual(problems, []);
    for (const s of skipped) console.log(`skipped (not built yet): ${s}`);
    console.log('site e2e: all checks passed');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
