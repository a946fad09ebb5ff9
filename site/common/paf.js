// The sample site's postcode-lookup helpers, named by the address form when the
// site's postcode lookup is on. The sample site has no address service behind it:
// "find address" only tidies the postcode and says so.

// The form that holds the address fields of `prefix` (the first form with a postcode).
function getFormName(prefix) {
  var field = document.getElementById((prefix || '') + 'PostCode') ||
              document.getElementById('PostCode');
  return field ? field.form : document.forms[0];
}

// Remembers the form and the prefix so that the lookup button can find its fields.
var pafForm = null, pafPrefix = '';
function prepareAddressForPaf(prefix, form) {
  pafPrefix = prefix || '';
  pafForm = form || getFormName(pafPrefix);
}

function pafField(form, name) {
  return form && (form.elements[pafPrefix + name] || form.elements[name]);
}

// The "find address" button: the postcode in capitals with one space before its last
// three characters.
function openPafWindow(button) {
  var form = (button && button.form) || pafForm || getFormName(pafPrefix);
  var postcode = pafField(form, 'Postcode');
  if (!postcode) return;
  var compact = postcode.value.replace(/\s+/g, '').toUpperCase();
  if (compact.length > 3) compact = compact.slice(0, -3) + ' ' + compact.slice(-3);
  postcode.value = compact;
  window.alert('This sample site has no postcode lookup service; please type the address.');
}

function setAddressValuesForPaf(prefix, form, building, number, add1, add2, add3, town,
                                county, postcode, country) {
  var values = { Add1: add1, Add2: add2, Add3: add3, Town: town, County: county,
                 Postcode: postcode, Country: country };
  pafPrefix = prefix || '';
  for (var name in values) {
    var field = pafField(form, name);
    if (field && values[name] !== undefined) field.value = values[name];
  }
}

function clearAddressForPaf(prefix, form) {
  setAddressValuesForPaf(prefix, form, '', '', '', '', '', '', '', '', '');
}
