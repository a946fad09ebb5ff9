// The mail merge page: a field picked from the list goes into the text at the cursor
// (or in place of the selected text), and the list returns to its first entry.
(function () {
  var fields = document.getElementById('fields');
  var body = document.getElementById('body');
  if (!fields || !body) return;
  fields.addEventListener('change', function () {
    var value = fields.value;
    if (!value) return;
    var from = body.selectionStart, to = body.selectionEnd;
    body.value = body.value.slice(0, from) + value + body.value.slice(to);
    body.focus();
    body.setSelectionRange(from + value.length, from + value.length);
    fields.value = '';
  });
})();
