// Browser walk of the Flask example: the people list, a person's address form, a saved
// change (checked in the database with sqlite3), a refused save that keeps what was
// typed, and the person search.
'use strict';
const { execFileSync, execSync } = require('child_process');
const assert = require('assert/strict');
const { chromium } = require('playwright-core');

const base = process.env.EXAMPLE_URL;
const sql = (q) => execFileSync('sqlite3', ['-cmd', `.load ${process.env.VEXLAN256_COLLATION_EXTENSION}`, process.env.DB, q], { encoding: 'utf8' }).trim();

(async () => {
  const executablePath = execSync('command -v chromium', { encoding: 'utf8' }).trim();
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath, args });
  try {
    const tab = await browser.newPage();
    await tab.goto(`${base}/`);
    assert.equal(await tab.title(), 'People');
    await tab.click('text=Mrs Margaret Anne Hollis');
    assert.equal(await tab.title(), 'Address of Mrs Margaret Anne Hollis');
    assert.equal(await tab.inputValue('#Add1'), '12 High St');
    assert.equal(await tab.inputValue('#Town'), 'Leeds');
    assert.equal(await tab.inputValue('#AddValidate'),
      'Add1,Address:|Town,Town:|Postcode,Postcode:|Cref,Country:|');

    // A change: saved through AmmendLocation, then the list says so.
    await tab.fill('#Add1', '14 High St');
    await Promise.all([tab.waitForNavigation(), tab.click('#save')]);
    assert.equal(new URL(tab.url()).pathname, '/');
    assert.match(await tab.textContent('#saved'), /person 1/);
    assert.equal(sql("SELECT l.address1 FROM individual_loc x JOIN location l ON " +
      "l.location_ref = x.location_ref WHERE x.individual_ref = 1 AND x.main_location = 'Y' " +
      'AND x.valid_to IS NULL ORDER BY x.ind_loc_ref DESC LIMIT 1'), '14 High St');

    // A mandatory field left empty: the message from the validation list, the typed text kept.
    await tab.goto(`${base}/address?person=1`);
    assert.equal(await tab.inputValue('#Add1'), '14 High St');
    await tab.fill('#Add1', '99 Typed Road');
    await tab.fill('#Town', '');
    await Promise.all([tab.waitForNavigation(), tab.click('#save')]);
    assert.equal(await tab.textContent('ul.error li'), 'Town: is a mandatory field.');
    assert.equal(await tab.inputValue('#Add1'), '99 Typed Road');

    // The person search.
    await tab.goto(`${base}/`);
    await tab.fill('input[name=forenames]', 'Margaret Anne');
    await tab.fill('input[name=surname]', 'Hollis');
    await Promise.all([tab.waitForNavigation(), tab.click('#search')]);
    assert.equal(await tab.textContent('#result'), 'Margaret Anne Hollis is member number 1.');
    await tab.goto(`${base}/`);
    await tab.fill('input[name=surname]', "O'Neill");
    await Promise.all([tab.waitForNavigation(), tab.click('#search')]);
    assert.equal(await tab.textContent('#result'), "O'Neill is not a member yet.");
    console.log('flask example: address form, save, refused save and search ok');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
