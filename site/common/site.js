// The sample site's own script. The pages carry no inline script (their security policy
// allows none), so what a link of theirs does is done here: "go back" links.
document.addEventListener('click', (event) => {
  const link = event.target.closest && event.target.closest('a[href="javascript:history.back()"]');
  if (link) {
    event.preventDefault();
    history.back();
  }
});
