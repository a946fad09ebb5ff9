// Browser check of the contact forms: every field the pages and the save page rely on
// is in the DOM with its id, name and value; the address form's post, fed into
// AmmendLocation, saves the address; the company form's scripts mark its type rows.
'use strict';
const { spawnSync, execFileSync, execSync } = require('child_process');
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const cmd = process.env.VEXLAN256_CMD;

// A fresh site database with the sample rows, read back with sqlite3.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vexlan256-forms-e2e-'));
const dbPath = path.join(tmp, 'site.db');
const init = spawnSync(cmd, ['init-db', dbPath, '--sample'], { encoding: 'utf8' });
assert.equal(init.status, 0, init.stderr);
const sql = (q) => execFileSync('sqlite3', ['-cmd', `.load ${process.env.VEXLAN256_COLLATION_EXTENSION}`, '-separator', '|', dbPath, q], { encoding: 'utf8' })
  .replace(/\n$/, '');
const ref = (code) => sql(`SELECT lookup_ref FROM lookup WHERE lookup_code = '${code}'`);
const refs = (...codes) => codes.map(ref).join(',');
const connection = `Driver=SQLite;Database=${dbPath}`;

// Runs automation lines through `vexlan256 run` and returns one result per line.
const run = (lines) => {
  const r = spawnSync(cmd, ['run', '-'], {
    input: lines.map((l) => JSON.stringify(l)).join('\n') + '\n', encoding: 'utf8',
  });
  assert.equal(r.status, 0, r.stderr);
  const out = r.stdout.trim().split('\n').map((l) => JSON.parse(l));
  for (const o of out) assert.ok(!o.error, JSON.stringify(o));
  return out;
};

const config = {
  globalShowLabel: 'False', globalLabelsMyIPOnly: 'False', globalLablesIPAddress: '',
  globalEnablePaf: 'False', globalDisplayAsReadOnly: '0', globalTelNoDisp: '1',
  globalEmailUpd: '1', globalTeleUpd: '1', globalPortalEmailUpd: '1',
};
const captions = {
  'Display Name': 'Display Name:', DisplayName: 'Display Name:', Differentiator: 'Differentiator:',
  Address1: 'Address:', Address2: '[/BLANK]', Address3: '[/BLANK]', Town: 'Town', County: 'County',
  PostCode: 'PostCode', Country: 'Country', MainLocation: 'Main Location:',
  LocationComments: 'Comments:', Title: 'Title:', Forename: 'Forename(s):', Surname: 'Surname:',
  DOB: 'Date Of Birth:', DOBMask: '(dd-mmm-yyyy)', Gender: 'Gender:', GenderMale: 'Male',
  GenderFemale: 'Female', Email: 'Email:', NiNumber: 'NI Number:', Telephone: 'Tel STD/Number:',
  Extension: 'Ext:', Fax: 'Fax STD/Number:', OrgParentTitle: 'Parent', OrgTypeTitle: 'Type',
  OrgStatusTitle: 'Status', OrgHeadCount: 'Head Count', EmailDefault: 'Default Email:',
};
const labels = { UpdateCompanyNameLabel1: 'Company/Organisation Name:' };
for (const [k, v] of Object.entries(captions)) labels[`General${k}1`] = v;

// Values that must survive the trip into attributes and elements.
const tricky = '1 "High" <St> & Co';
const controlAndWide = 'tab\there \u20ac \u{1D11E} done';
const comments = 'one\r\ntwo </textarea><b>x</b>';
const person = sql("SELECT individual_ref FROM individual WHERE surname = 'Raman'");

const out = run([
  { new: 'vexlan256.address', as: 'a' },
  { call: 'a.Connection', args: [connection] },
  { call: 'a.TextID', args: [1] },
  { call: 'a.appDictWebConfig', args: [{ $dict: config }] },
  { call: 'a.appDictShowText', args: [{ $dict: labels }] },
  { call: 'a.BuildAddress', args: {
      detailsbitwise: 4 | 8 | 16 | 64 | 128 | 512 | 1024 | 2048, mandatorybitwise: 4 | 64 | 512,
      sfDisplayName: tricky, sfDifferentiator: '', sfAdd1: tricky, sfAdd2: controlAndWide,
      sfTown: 'Leeds', sfCounty: 'West <Yorks>', sfPostcode: 'LS1 1AA', sfCountryRef: '',
      sfDefaultAddrssType: Number(ref('WORK')), sfAddressTypeList: refs('HOME', 'WORK'),
      sfMain: 'N', sfShowMain: true, sfEntityType: 'INDIVIDUAL', sfSysRef: Number(person),
      sfLocRef: 0, sfComments: comments } },
  { call: 'a.BuildUser', args: {
      detailsbitwise: 2 | 4 | 8 | 16 | 64 | 512, mandatorybitwise: 2, IsUpdate: false,
      readOnly: '', sfTitle: 'Dr', sfForename: 'Anne "Annie"', sfSurname: "O'Neil & <Sons>",
      sfGender: 'F', sfEmail: 'a&b@c.de', sfTelSTD: '020', sfTelNo: '7946 0000', sfTelExt: '12',
      readonlybitwise: 2, sfNINumber: 'AB<12>' } },
  { call: 'a.BuildCompany', args: {
      detailsbitwise: 16 | 32 | 4096, mandatorybitwise: 0, IsUpdate: false, readOnly: '',
      sfCompanyName: 'Big & "Co"', sfEmail: '', readonlybitwise: 1024, iHeadCount: 40,
      sfEmailType: Number(ref('EML')), sfEmailTypeList: refs('EML', 'WWW'),
      sfTelephoneType: Number(ref('TEL')), sfTelephoneTypeList: refs('TEL', 'MOB'),
      sfFaxType: Number(ref('FAX')), sfFaxTypeList: refs('FAX') } },
]);
const [addressCall, userCall, companyCall] = out.slice(5);
// The default country is written back into the caller's variable.
assert.equal(addressCall.byref.sfCountryRef, ref('UK'));
const [addressForm, userForm, companyForm] = [addressCall, userCall, companyCall].map((o) => o.result);

const page = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form id="address" method="post" action="http://forms.test/save"><table>${addressForm}</table>
<input type="submit" id="go"></form>
<form id="user"><table>${userForm}</table></form>
<form id="company"><table>${companyForm}</table></form>
</body></html>`;

// What the save page does with the post: AmmendLocation on the posted fields.
const amend = (posted) => {
  const [, , call, lastError] = run([
    { new: 'vexlan256.address', as: 'a' },
    { call: 'a.Connection', args: [connection] },
    { call: 'a.AmmendLocation', args: {
        sfEntityType: posted.get('EntityType'), sfSysRef: posted.get('SysRef'),
        sfEntLocRef: posted.get('LocRef'), sfDisplayName: posted.get('DisplayName'),
        sfDifferentiator: posted.get('Differentiator'), sfAddress1: posted.get('Add1'),
        sfAddress2: posted.get('Add2'), sfAddress3: posted.get('Add3'),
        sfTown: posted.get('Town'), sfCounty: posted.get('County'),
        sfPostcode: posted.get('Postcode'), sfCountry: '', sfCRef: posted.get('Cref'),
        sfMain: posted.get('main_loc') || 'N', sfType: posted.get('LocType'),
        sfValidator: posted.get('AddValidate'), sfComments: posted.get('Comm') } },
    { get: 'a.LastError' },
  ]);
  return { result: call.result, lastError: lastError.result };
};

(async () => {
  const executablePath = execSync('command -v chromium', { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath, args });
  try {
    const tab = await browser.newPage();
    let posted = null;
    await tab.route('http://forms.test/**', async (route) => {
      if (route.request().method() === 'POST') {
        posted = new URLSearchParams(route.request().postData());
        await route.fulfill({ status: 200, contentType: 'text/html', body: 'saved' });
      } else {
        await route.fulfill({ status: 200, contentType: 'text/html', body: page });
      }
    });
    await tab.goto('http://forms.test/edit');

    // Each named field, by form: [id, name, value] (the value as the user sees it).
    const field = (form, id) => tab.evaluate(([f, i]) => {
      const e = document.querySelector(`#${f} [id="${i}"]`);
      return e && { name: e.name, value: e.value, type: e.type, readOnly: e.readOnly,
                    checked: e.checked, tag: e.tagName,
                    options: e.options ? [...e.options].map((o) => o.text) : undefined };
    }, [form, id]);
    const expectField = async (form, id, name, value, more = {}) => {
      const f = await field(form, id);
      assert.ok(f, `${form}: no element with id ${id}`);
      assert.equal(f.name, name, `${form} ${id} name`);
      assert.equal(f.value, value, `${form} ${id} value`);
      for (const [k, v] of Object.entries(more)) assert.deepEqual(f[k], v, `${form} ${id} ${k}`);
    };

    await expectField('address', 'DisplayName', 'DisplayName', tricky, { readOnly: true });
    await expectField('address', 'Differentiator', 'Differentiator', '', { type: 'text' });
    await expectField('address', 'Add1', 'Add1', tricky);
    await expectField('address', 'Add2', 'Add2', controlAndWide);
    await expectField('address', 'Add3', 'Add3', '', { type: 'hidden' });
    await expectField('address', 'Town', 'Town', 'Leeds');
    await expectField('address', 'County', 'County', 'West <Yorks>');
    await expectField('address', 'PostCode', 'Postcode', 'LS1 1AA');
    await expectField('address', 'Cref', 'Cref', ref('UK'), { tag: 'SELECT', options: [
      '[Not Specified]', 'France', 'Germany', 'Ireland', 'United Kingdom (UK)', 'United States'] });
    await expectField('address', 'LocType', 'LocType', ref('WORK'),
      { tag: 'SELECT', options: ['Home', 'Work'] });
    await expectField('address', 'main_loc', 'main_loc', 'Y', { type: 'checkbox', checked: false });
    await expectField('address', 'Comm', 'Comm', comments.replace(/\r\n/g, '\n'), { tag: 'TEXTAREA' });
    await expectField('address', 'EntityType', 'EntityType', 'INDIVIDUAL');
    await expectField('address', 'SysRef', 'SysRef', person);
    await expectField('address', 'LocRef', 'LocRef', '0');
    const validation = 'DisplayName,Display Name:|Add1,Address:|Town,Town|Postcode,PostCode|';
    await expectField('address', 'AddValidate', 'AddValidate', validation);
    // Nothing the values held became markup.
    assert.equal(await tab.locator('#address b, #address script').count(), 0);
    // Rows sit in the host's table: marker, caption and control cells.
    const cells = await tab.evaluate(() =>
      [...document.querySelectorAll('#address table > tbody > tr')].map((r) => r.cells.length));
    assert.ok(cells.length >= 9 && cells.every((n) => n === 3), `address rows: ${cells}`);

    await expectField('user', 'Title', 'Title', 'Dr', { readOnly: true });
    await expectField('user', 'Forename', 'Forename', 'Anne "Annie"', { readOnly: false });
    await expectField('user', 'Surname', 'Surname', "O'Neil & <Sons>");
    await expectField('user', 'Email', 'Email', 'a&b@c.de');
    await expectField('user', 'EmailType', 'EmailType', '0', { type: 'hidden' });
    await expectField('user', 'NINumber', 'NINumber', 'AB<12>');
    await expectField('user', 'TelephoneStd', 'TelephoneStd', '020');
    await expectField('user', 'Telephone', 'Telephone', '7946 0000');
    await expectField('user', 'TelephoneExt', 'TelephoneExt', '12');
    await expectField('user', 'DOB', 'DOB', '');
    const genders = await tab.evaluate(() =>
      [...document.querySelectorAll('#user input[name="Gender"]')].map((e) => [e.value, e.checked]));
    assert.deepEqual(genders, [['M', false], ['F', true]]);

    await expectField('company', 'CompanyName', 'CompanyName', 'Big & "Co"');
    await expectField('company', 'Email', 'Email', '');
    await expectField('company', 'EmailType', 'EmailType', ref('EML'),
      { tag: 'SELECT', options: ['E-mail', 'Web site'] });
    await expectField('company', 'Telephone', 'Telephone', '');
    await expectField('company', 'TelephoneType', 'TelephoneType', ref('TEL'),
      { tag: 'SELECT', options: ['Mobile', 'Telephone'] });
    await expectField('company', 'FaxType', 'FaxType', ref('FAX'), { tag: 'SELECT' });
    await expectField('company', 'oHeadCount', 'oHeadCount', '40', { readOnly: false });
    await expectField('company', 'parentref', 'parentref', '0', { type: 'hidden' });

    // Typing into the e-mail, telephone or fax input marks its type row; clearing the
    // input removes the mark again.
    const mark = (span) => tab.evaluate((s) => document.getElementById(s).innerHTML, span);
    for (const [input, span] of [['Email', 'emailtype_mandatory'],
      ['Telephone', 'telephonetype_mandatory'], ['Fax', 'faxtype_mandatory']]) {
      const box = tab.locator(`#company [id="${input}"]`);
      assert.equal(await mark(span), '', `${span} before typing`);
      await box.pressSequentially('12');
      assert.equal(await mark(span), '*', `${span} after typing`);
      await box.press('Backspace');
      assert.equal(await mark(span), '*', `${span} with one character left`);
      await box.press('Backspace');
      assert.equal(await mark(span), '', `${span} after clearing`);
    }

    const submit = async () => {
      posted = null;
      await Promise.all([tab.waitForURL('http://forms.test/save'), tab.click('#go')]);
      assert.ok(posted, 'the form was not posted');
      return posted;
    };

    // A mandatory field left empty: the save page refuses the post by the list.
    await tab.fill('#address [id="Town"]', '');
    let post = await submit();
    assert.equal(post.get('AddValidate'), validation);
    let saved = amend(post);
    assert.equal(saved.result, -1);
    assert.equal(saved.lastError, '|Town is a mandatory field.');

    // Filled in, another country chosen, ticked as main: the address is saved.
    await tab.goBack();
    await tab.fill('#address [id="Town"]', 'Leeds');
    await tab.selectOption('#address [id="Cref"]', ref('FR'));
    await tab.check('#address [id="main_loc"]');
    post = await submit();
    const expectPosted = {
      DisplayName: tricky, Differentiator: '', Add1: tricky, Add2: controlAndWide, Add3: '',
      Town: 'Leeds', County: 'West <Yorks>', Postcode: 'LS1 1AA', Cref: ref('FR'),
      LocType: ref('WORK'), main_loc: 'Y', Comm: comments, EntityType: 'INDIVIDUAL',
      SysRef: person, LocRef: '0', AddValidate: validation,
    };
    for (const [k, v] of Object.entries(expectPosted)) assert.equal(post.get(k), v, `posted ${k}`);
    saved = amend(post);
    assert.ok(saved.result > 0, JSON.stringify(saved));
    const row = sql(`SELECT il.individual_ref, l.address1, l.address2, l.address3, l.town,
        l.county, l.postcode, l.country_ref, il.type, il.main_location, il.comments
      FROM individual_loc il JOIN location l ON l.location_ref = il.location_ref
      WHERE il.ind_loc_ref = ${saved.result}`);
    assert.equal(row, [person, tricky, controlAndWide, '', 'Leeds', 'West <Yorks>', 'LS1 1AA',
      ref('FR'), ref('WORK'), 'Y', comments].join('|'));
    console.log('forms e2e: all checks passed');
  } finally {
    await browser.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
