// The pages bar's drop, run as the body of an async function: where the strip of tabs and each
// tab stand on screen, in viewport px, for the slot under the release point. Null without the
// strip.

const bande = document.getElementById('bande-pages');
if (!bande) return null;
const r = bande.getBoundingClientRect();
const lignes = Array.from(document.querySelectorAll('[data-testid="page-onglet"]'), (onglet) => {
  const o = onglet.getBoundingClientRect();
  return [o.top, o.bottom];
});
return { gauche: r.left, droite: r.right, lignes };
