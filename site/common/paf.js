// The sample site's postcode-lookup helpers, named by the address form when the
// site's postcode lookup is on. Behind "find address" is a small table of the sample
// data's postcodes; any other postcode is tidied and the user is asked to type the
// address.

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

// The addresses of the sample postcodes: line 1, 2, 3, town, county.
var pafSampleAddresses = {
  'LS1 4AB': ['12 High St', '', '', 'Leeds', 'West Yorkshire'],
  'YO10 4BD': ['3 Mill Lane', 'Fulford', '', 'York', 'North Yorkshire'],
  'LS11 5PS': ['Unit 7 Canal Wharf', 'Water Lane', '', 'Leeds', 'West Yorkshire'],
  'LS1 2NP': ['40 Park Square', '', '', 'Leeds', 'West Yorkshire']
};

// The "find address" button: the postcode in capitals with one space before its last
// three characters; a sample postcode fills the address lines, town and county.
function openPafWindow(button) {
  var form = (button && button.form) || pafForm || getFormName(pafPrefix);
  var postcode = pafField(form, 'Postcode');
  if (!postcode) return;
  var compact = postcode.value.replace(/\s+/g, '').toUpperCase();
  if (compact.length > 3) compact = compact.slice(0, -3) + ' ' + compact.slice(-3);
  postcode.value = compact;
  var found = pafSampleAddresses[compact];
  if (found) {
    setAddressValuesForPaf(pafPrefix, form, '', '', found[0], found[1], found[2], found[3],
                           found[4], compact, undefined);
    return;
  }
  window.alert('No address is known for ' + compact + ' here; please type the address.');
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
