// The sample site's own script. The pages carry no inline script (their security policy
// allows none), so what a link of theirs does is done here: "go back" links.
document.addEventListener('click', (event) => {
  const link = event.target.closest && event.target.closest('a[href="javascript:history.back()"]');
  if (link) {
    event.preventDefault();
    history.back();
  }
});

// Every page of the sample site: the library's form rows name a field in the caption cell
// beside it, not with a <label>; each control without a name of its own is given the
// caption's text, so that screen readers announce it. Marker pictures get their meaning
// as text. (The forms' HTML is the library's and stays as it is built.)
(function () {
  // "Go back" links return to the previous page (where a form keeps what was typed); with
  // no script they lead home. No javascript: address, so a strict policy allows them.
  document.querySelectorAll('a[data-back]').forEach(function (a) {
    a.addEventListener('click', function (e) {
      if (window.history.length > 1) {
        e.preventDefault();
        window.history.back();
      }
    });
  });
  var meaning = { 'padlock.gif': 'locked', 'tickbox_on.gif': 'required' };
  document.querySelectorAll('img:not([alt])').forEach(function (img) {
    var file = img.getAttribute('src').split('/').pop();
    img.setAttribute('alt', meaning[file] || '');
  });
  var named = function (c) {
    if (c.getAttribute('aria-label') || c.getAttribute('aria-labelledby')) return true;
    if (c.id && document.querySelector('label[for="' + c.id + '"]')) return true;
    return c.closest('label') !== null;
  };
  document.querySelectorAll('input:not([type=hidden]), select, textarea').forEach(function (c) {
    if (named(c) || c.type === 'submit' || c.type === 'button') return;
    var row = c.closest('tr');
    var text = '';
    if (row) {
      row.querySelectorAll('td').forEach(function (cell) {
        if (!text && !cell.contains(c)) text = cell.textContent.trim();
      });
    }
    if (!text && c.type === 'radio' && c.nextSibling) text = String(c.nextSibling.textContent).trim();
    if (!text) text = c.name || c.id;
    c.setAttribute('aria-label', text.replace(/:$/, ''));
  });
})();
