// Browser check of the contact forms: every field the pages and the save page rely on
// is in the DOM with its id, name and value, and the post carries them.
'use strict';
const { spawnSync, execSync } = require('child_process');
const assert = require('assert/strict');
const { chromium } = require('playwright-core');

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

const script = [
  { new: 'vexlan256.address', as: 'a' },
  { call: 'a.TextID', args: [1] },
  { call: 'a.appDictWebConfig', args: [{ $dict: config }] },
  { call: 'a.appDictShowText', args: [{ $dict: labels }] },
  { call: 'a.BuildAddress', args: {
      detailsbitwise: 4 | 8 | 16 | 64 | 128 | 512 | 2048, mandatorybitwise: 4 | 64 | 512,
      sfDisplayName: tricky, sfDifferentiator: '', sfAdd1: tricky, sfAdd2: controlAndWide,
      sfTown: 'Leeds', sfCounty: 'West <Yorks>', sfPostcode: 'LS1 1AA', sfMain: 'N',
      sfShowMain: true, sfEntityType: 'I', sfSysRef: 12, sfLocRef: 34, sfComments: comments } },
  { call: 'a.BuildUser', args: {
      detailsbitwise: 2 | 4 | 8 | 16 | 64 | 512, mandatorybitwise: 2, IsUpdate: false,
      readOnly: '', sfTitle: 'Dr', sfForename: 'Anne "Annie"', sfSurname: "O'Neil & <Sons>",
      sfGender: 'F', sfEmail: 'a&b@c.de', sfTelSTD: '020', sfTelNo: '7946 0000', sfTelExt: '12',
      readonlybitwise: 2, sfNINumber: 'AB<12>' } },
  { call: 'a.BuildCompany', args: {
      detailsbitwise: 16 | 4096, mandatorybitwise: 0, IsUpdate: false, readOnly: '',
      sfCompanyName: 'Big & "Co"', sfEmail: '', readonlybitwise: 1024, iHeadCount: 40 } },
];

const run = spawnSync(process.env.VEXLAN256_CMD, ['run', '-'], {
  input: script.map((l) => JSON.stringify(l)).join('\n') + '\n', encoding: 'utf8',
});
assert.equal(run.status, 0, run.stderr);
const out = run.stdout.trim().split('\n').map((l) => JSON.parse(l));
for (const o of out) assert.ok(!o.error, JSON.stringify(o));
const [addressForm, userForm, companyForm] = out.slice(4).map((o) => o.result);

const page = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form id="address" method="post" action="http://forms.test/save"><table>${addressForm}</table>
<input type="submit" id="go"></form>
<form id="user"><table>${userForm}</table></form>
<form id="company"><table>${companyForm}</table></form>
</body></html>`;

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
                    checked: e.checked, tag: e.tagName };
    }, [form, id]);
    const expectField = async (form, id, name, value, more = {}) => {
      const f = await field(form, id);
      assert.ok(f, `${form}: no element with id ${id}`);
      assert.equal(f.name, name, `${form} ${id} name`);
      assert.equal(f.value, value, `${form} ${id} value`);
      for (const [k, v] of Object.entries(more)) assert.equal(f[k], v, `${form} ${id} ${k}`);
    };

    await expectField('address', 'DisplayName', 'DisplayName', tricky, { readOnly: true });
    await expectField('address', 'Differentiator', 'Differentiator', '', { type: 'text' });
    await expectField('address', 'Add1', 'Add1', tricky);
    await expectField('address', 'Add2', 'Add2', controlAndWide);
    await expectField('address', 'Add3', 'Add3', '', { type: 'hidden' });
    await expectField('address', 'Town', 'Town', 'Leeds');
    await expectField('address', 'County', 'County', 'West <Yorks>');
    await expectField('address', 'PostCode', 'Postcode', 'LS1 1AA');
    await expectField('address', 'LocType', 'LocType', '0', { type: 'hidden' });
    await expectField('address', 'main_loc', 'main_loc', 'Y', { type: 'checkbox', checked: false });
    await expectField('address', 'Comm', 'Comm', comments.replace(/\r\n/g, '\n'), { tag: 'TEXTAREA' });
    await expectField('address', 'EntityType', 'EntityType', 'I');
    await expectField('address', 'SysRef', 'SysRef', '12');
    await expectField('address', 'LocRef', 'LocRef', '34');
    const validation = 'DisplayName,Display Name:|Add1,Address:|Town,Town|Postcode,PostCode|';
    await expectField('address', 'AddValidate', 'AddValidate', validation);
    // Nothing the values held became markup.
    assert.equal(await tab.locator('#address b, #address script').count(), 0);
    // Rows sit in the host's table: marker, caption and control cells.
    const cells = await tab.evaluate(() =>
      [...document.querySelectorAll('#address table > tbody > tr')].map((r) => r.cells.length));
    assert.ok(cells.length >= 7 && cells.every((n) => n === 3), `address rows: ${cells}`);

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
    await expectField('company', 'Telephone', 'Telephone', '');
    await expectField('company', 'oHeadCount', 'oHeadCount', '40', { readOnly: false });
    await expectField('company', 'parentref', 'parentref', '0', { type: 'hidden' });

    // The post that the save page reads.
    await tab.check('#address [id="main_loc"]');
    await Promise.all([tab.waitForURL('http://forms.test/save'), tab.click('#go')]);
    assert.ok(posted, 'the form was not posted');
    const expectPosted = {
      DisplayName: tricky, Differentiator: '', Add1: tricky, Add2: controlAndWide, Add3: '',
      Town: 'Leeds', County: 'West <Yorks>', Postcode: 'LS1 1AA', LocType: '0', main_loc: 'Y',
      Comm: comments, EntityType: 'I', SysRef: '12', LocRef: '34', AddValidate: validation,
    };
    for (const [k, v] of Object.entries(expectPosted)) assert.equal(posted.get(k), v, `posted ${k}`);
    console.log('forms e2e: all checks passed');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
