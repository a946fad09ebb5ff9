// Browser check of the sample site: the people list, a person's read-only details
// form and an address form built by the library, a save that goes through the library, validation messages, and that every
// picture, script and style sheet the pages name is served.
'use strict';
const { execSync, execFileSync } = require('child_process');
const assert = require('assert/strict');
const { chromium } = require('playwright-core');

const site = process.env.VEXLAN256_SITE;
const db = process.env.VEXLAN256_DB;
const sql = (q) => execFileSync('sqlite3', [db, q], { encoding: 'utf8' }).trim();

// A value that must survive the round trip as text, never as markup.
const newLine1 = '7 "Old" <Mill> & Lane';

(async () => {
  const executablePath = execSync('command -v chromium', { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath, args });
  try {
    const tab = await browser.newPage();
    const problems = [];
    tab.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
    tab.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`); });
    tab.on('requestfailed', (r) => problems.push(`failed ${r.url()}`));

    // The index: the three sample people, each with a main address and an edit link.
    await tab.goto(`${site}/`);
    const people = await tab.$$eval('#people tr[id^="person-"]', (rows) => rows.map((r) =>
      [...r.cells].slice(0, 3).map((c) => c.textContent)));
    assert.deepEqual(people, [
      ['Mrs Margaret Anne Hollis', '12 High St, Leeds, WEST YORKSHIRE', 'LS1 4AB'],
      ['Mr David O\'Connor', '3 Mill Lane, York, NORTH YORKSHIRE', 'YO10 4BD'],
      ['Dr Priya Raman', '40 Park Square, Leeds, WEST YORKSHIRE', 'LS1 2NP'],
    ]);
    assert.ok(await tab.locator('text=vexlan256.address').count() > 0, 'class list missing');

    // A person's page, reached through the name: the stored values in the library's
    // locked inputs (the apostrophe kept as it is), the stored salutation, no save.
    await Promise.all([tab.waitForURL(/\/person\?person=2$/), tab.click('#person-2 a.person')]);
    assert.equal(await tab.locator('h1').textContent(), 'Details of Mr David O\'Connor');
    const form = tab.locator('form[method="post"] table');
    const values = {};
    for (const id of ['Title', 'Forename', 'Surname', 'Salutation', 'Honours', 'DOB', 'Email']) {
      values[id] = await form.locator(`#${id}`).inputValue();
      assert.notEqual(await form.locator(`#${id}`).getAttribute('readonly'), null, `${id} not locked`);
    }
    assert.deepEqual(values, {
      Title: 'Mr', Forename: 'David', Surname: 'O\'Connor', Salutation: 'Dear Mr O\'Connor',
      Honours: 'OBE', DOB: '02-Nov-1958', Email: 'd.oconnor@example.com',
    });
    // The salutation row: padlock, caption, input.
    assert.deepEqual(await form.locator('tr', { has: tab.locator('#Salutation') }).evaluate((r) =>
      [...r.cells].map((c) => [c.textContent.trim(), c.querySelector('img')?.naturalWidth ?? 0])),
    [['', 16], ['Salutation:', 0], ['', 0]]);
    assert.equal(await tab.locator('#EmailType').inputValue(), sql(
      "SELECT lookup_ref FROM lookup WHERE lookup_code = 'EML'"));
    assert.equal(await tab.locator('#Gender, #Fax, #NINumber, input[type="submit"]').count(), 0);
    // No telephone: empty, editable number inputs and a hidden type of 0.
    assert.equal(await tab.locator('#Telephone').inputValue(), '');
    assert.equal(await tab.locator('#TelephoneType').inputValue(), '0');
    assert.equal(await tab.locator('#address').getAttribute('href'), '/address?person=2');
    if (process.env.VEXLAN256_SCREENSHOT_DIR) {
      await tab.screenshot({ path: `${process.env.VEXLAN256_SCREENSHOT_DIR}/person.png`, fullPage: true });
    }
    // The main voice number, not the main fax number, with its type selected.
    await tab.goto(`${site}/person?person=1`);
    assert.deepEqual([await tab.locator('#TelephoneStd').inputValue(),
                      await tab.locator('#Telephone').inputValue()], ['0113', '496 0123']);
    assert.equal(await tab.locator('#TelephoneType').inputValue(), sql(
      "SELECT lookup_ref FROM lookup WHERE lookup_code = 'TEL'"));
    assert.equal(await tab.locator('#Surname').inputValue(), 'Hollis');
    await Promise.all([tab.waitForURL(`${site}/`), tab.click('#back')]);

    // The address page of the first person, reached through its link.
    await Promise.all([tab.waitForURL(/\/address\?person=1$/),
                       tab.click('#person-1 a[href^="/address"]')]);
    assert.equal(await tab.locator('h1').textContent(), 'Address of Mrs Margaret Anne Hollis');
    assert.equal(await tab.locator('form[method="post"] table #Add1').inputValue(), '12 High St');
    assert.equal(await tab.locator('#Town').inputValue(), 'Leeds');
    assert.equal(await tab.locator('#PostCode').inputValue(), 'LS1 4AB');
    assert.equal(await tab.locator('#Cref').inputValue(), await sql(
      "SELECT lookup_ref FROM lookup WHERE lookup_code = 'UK'"));
    assert.equal(await tab.locator('#SysRef').inputValue(), '1');
    assert.equal(await tab.locator('#LocRef').inputValue(), '1');
    assert.equal(await tab.locator('#EntityType').inputValue(), 'INDIVIDUAL');
    // The main-address tick is the site's picture, and it decodes.
    const ticks = await tab.$$eval('img', (imgs) => imgs.map((i) => [i.src, i.naturalWidth]));
    assert.deepEqual(ticks, [[`${site}/custom/tickbox_on.gif`, 13]]);
    if (process.env.VEXLAN256_SCREENSHOT_DIR) {
      await tab.screenshot({ path: `${process.env.VEXLAN256_SCREENSHOT_DIR}/address.png`, fullPage: true });
    }

    // Change address line 1 and save: back on the index with the new value.
    await tab.fill('#Add1', newLine1);
    await Promise.all([tab.waitForURL(`${site}/?saved=1`), tab.click('#save')]);
    assert.equal(await tab.locator('#note').textContent(), 'Saved the address of Mrs Margaret Anne Hollis.');
    assert.equal(await tab.locator('#person-1 .address').textContent(),
                 `${newLine1}, Leeds, WEST YORKSHIRE`);
    assert.equal(await tab.locator('#people b, #people script').count(), 0);
    // Home addresses are updated in place: the same link and location, new line 1.
    assert.equal(sql('SELECT l.location_ref, l.address1 FROM individual_loc ll JOIN location l ' +
                     'ON l.location_ref = ll.location_ref WHERE ll.individual_ref = 1 ' +
                     'AND ll.valid_to IS NULL'), `1|${newLine1}`);
    // The form shows the saved value again.
    await tab.goto(`${site}/address?person=1`);
    assert.equal(await tab.locator('#Add1').inputValue(), newLine1);

    // A mandatory field left empty: the messages above the form, the posted values kept.
    await tab.goto(`${site}/address?person=2`);
    await tab.fill('#Town', '');
    await tab.fill('#Add2', 'Changed but not saved');
    await Promise.all([tab.waitForURL(`${site}/address/save`), tab.click('#save')]);
    assert.deepEqual(await tab.$$eval('ul.error li', (li) => li.map((e) => e.textContent)),
                     ['Town: is a mandatory field.']);
    assert.equal(await tab.locator('#Add2').inputValue(), 'Changed but not saved');
    assert.equal(sql("SELECT ifnull(address2, '') FROM location WHERE location_ref = 2"), 'Fulford');

    // With postcode lookup on, the form includes the site's script and its button works.
    sql("UPDATE web_config SET setting = 'true' WHERE global_config = 'globalEnablePaf'");
    await tab.goto(`${site}/address?person=2`);
    assert.equal(await tab.locator('script[src="../common/paf.js"]').count(), 1);
    await tab.fill('#PostCode', 'yo104bd');
    const alert = new Promise((resolve) => tab.once('dialog', (d) => { resolve(d.message()); d.dismiss(); }));
    await tab.click('#PafButton');
    assert.match(await alert, /no postcode lookup service/);
    assert.equal(await tab.locator('#PostCode').inputValue(), 'YO10 4BD');

    // The padlock of read-only fields decodes too.
    const padlock = await tab.evaluate(() => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve(-1);
      img.src = '/custom/padlock.gif';
    }));
    assert.equal(padlock, 16);

    assert.deepEqual(problems, []);
    console.log('site e2e: all checks passed');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
