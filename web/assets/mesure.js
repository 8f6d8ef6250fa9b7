// One measuring pass of the print view, run as the body of an async function right after the
// line `const DEMANDE = {...};`. It reads what the sheets on screen actually take, in one layout:
// the rendered rows, the lines table's typography, and for every sheet that shows lines the room
// its rows have and whether each of them lies whole inside its box. Lines that no sheet shows are
// laid all at once in hidden copies of the tables. It returns
// { rendues, table, feuilles, fantome }.
//
// Rectangles, not offset sizes: offset sizes are rounded to whole pixels, and a page of rounded
// rows can end several pixels lower than their sum. The sheets are never transformed under the
// print screen, so rectangles are layout pixels.

const pages = Array.from(document.querySelectorAll('.page-preview'));

// Lay the pages out first, so that the fonts they use start loading, then wait for them: rows
// measured in a fallback font would move again at the next pass.
void document.body.offsetHeight;
await document.fonts.ready;

const cellulesTd = (tr) => Array.from(tr.children).filter((c) => c.tagName === 'TD');
const hauteur = (e) => e.getBoundingClientRect().height;

// Rendered rows, by line id. A line repeated on several pages keeps its largest height.
const rendues = Object.create(null);
for (const tr of document.querySelectorAll('.page-preview tr[data-line-id]')) {
  const id = tr.getAttribute('data-line-id');
  const h = hauteur(tr);
  if (id === '' || !(h > 0)) continue;
  if (!(id in rendues) || rendues[id] < h) rendues[id] = h;
}

// The lines table's typography, from the first body row of four cells or more: the smaller
// tables of the other elements have two or three.
let table = null;
const rangee = Array.from(document.querySelectorAll('.page-preview tbody > tr'))
  .find((tr) => cellulesTd(tr).length >= 4);
if (rangee) {
  const tds = cellulesTd(rangee);
  const s = getComputedStyle(tds[1]);
  const enveloppe = rangee.closest('table');
  table = {
    fontSize: s.fontSize,
    lineHeight: s.lineHeight,
    fontFamily: s.fontFamily,
    paddingTop: s.paddingTop,
    paddingLeft: s.paddingLeft,
    tableWidth: enveloppe ? enveloppe.offsetWidth : 0,
    cellWidths: tds.map((td) => td.offsetWidth),
    rowRectHeight: rangee.getBoundingClientRect().height,
  };
}

const nombre = (texte) => parseFloat(texte) || 0;

// How low the element's box may reach: its max-height when it grows with its rows (a percentage
// is of its containing block), else the height it has.
const basMaximal = (boite) => {
  const r = boite.getBoundingClientRect();
  const max = getComputedStyle(boite).maxHeight;
  if (max === 'none' || max === '') return r.bottom;
  if (max.endsWith('%')) {
    const parent = boite.offsetParent || boite.parentElement;
    return r.top + (parseFloat(max) / 100) * (parent ? hauteur(parent) : 0);
  }
  return r.top + parseFloat(max);
};

// What the box draws under the rows: the table's own border below the last row, and what follows
// the table (a filler that grows only keeps its borders and padding when squeezed).
const dessousDesRangees = (t, derniere) => {
  let h = t.getBoundingClientRect().bottom - derniere.getBoundingClientRect().bottom;
  for (let s = t.nextElementSibling; s; s = s.nextElementSibling) {
    const st = getComputedStyle(s);
    if (nombre(st.flexGrow) > 0)
      h += nombre(st.borderTopWidth) + nombre(st.borderBottomWidth) +
        nombre(st.paddingTop) + nombre(st.paddingBottom);
    else
      h += hauteur(s) + nombre(st.marginTop) + nombre(st.marginBottom);
  }
  return h;
};

// Every sheet that shows lines: the room its lines tables leave to rows (from the top of the
// first row down to the lowest the box may reach, the bottom margin or the footer, less what the
// box draws under its rows), and the check: every row wholly inside its element's box and above
// the bottom margin, fractional pixels kept.
const marge = DEMANDE.marge_basse_mm;
const feuilles = [];
pages.forEach((page, index) => {
  const p = page.getBoundingClientRect();
  const ligneDeMarge = p.top + p.height * (1 - marge / 297);
  const pieds = Array.from(page.querySelectorAll(
    '[data-element-type="legalFooter"], [data-element-type="pageNumber"]'))
    .map((e) => e.getBoundingClientRect().top);
  let place = null;
  let depassement = 0;
  let coupee = false;
  let ligne = null;
  let tables = 0;
  const boites = page.querySelectorAll('[data-element-type="linesTable"], ' +
    '[data-element-type="quoteLinesTable"], [data-element-type="invoiceLinesTable"]');
  for (const boite of boites) {
    const t = boite.querySelector('[data-testid="RenderLinesTable"] > table');
    const rangees = t && t.tBodies.length > 0 ? Array.from(t.tBodies[0].rows) : [];
    if (rangees.length === 0) continue;
    ++tables;
    const b = boite.getBoundingClientRect();
    const limite = Math.min(b.bottom, ligneDeMarge);
    for (const tr of rangees) {
      const r = tr.getBoundingClientRect();
      const hors = Math.max(r.bottom - limite, b.top - r.top);
      if (!(hors > 0)) continue;
      if (!coupee) ligne = tr.getAttribute('data-line-id');
      coupee = true;
      depassement = Math.max(depassement, hors);
    }
    const haut = rangees[0].getBoundingClientRect().top;
    let bas = Math.min(basMaximal(boite), ligneDeMarge);
    for (const pied of pieds) if (pied > haut) bas = Math.min(bas, pied);
    const ici = bas - haut - dessousDesRangees(t, rangees[rangees.length - 1]);
    if (place === null || ici < place) place = ici;
  }
  if (tables === 0) return;
  const morceau = page.getAttribute('data-morceau');
  feuilles.push({
    feuille: index + 1,
    morceau: morceau === null ? null : Number(morceau),
    place,
    depassement,
    ligne,
  });
});

// The lines no sheet shows (those without an id, the lines of a piece whose sample sheets only are
// on screen). Each line that has a `gabarit`, a shown line of the same kind, is laid in a copy of
// that line's table, in its place on its sheet: a copy of its row whose label is replaced by the
// line's, so that it takes the typography, the columns and the indent of the sheets themselves.
// The others are laid in a hidden table of the lines table's width, typography and columns. Every
// row is added, then every height read, so the page is laid out once.
const config = DEMANDE.config;
const gabarits = DEMANDE.gabarits ?? {};
const fantome = DEMANDE.lignes.map(() => null);
const absentes = [];
DEMANDE.lignes.forEach((ligne, i) => {
  if (ligne.cellules !== undefined && (ligne.id === null || !(ligne.id in rendues)))
    absentes.push(i);
});
const libelle = (ligne) => ligne.cellules[ligne.section ? 0 : 1] ?? '';

// One copy per shown row that others take after: its table without rows but with the header that
// sizes the columns, hidden over the table itself. Nothing when the row or its label is not found.
const copies = new Map();
const copie = (id) => {
  if (copies.has(id)) return copies.get(id);
  let c = null;
  const texte = gabarits[id];
  const modele = texte
    ? document.querySelector('.page-preview tr[data-line-id="' + CSS.escape(id) + '"]')
    : null;
  const t = modele ? modele.closest('table') : null;
  const cellule = modele ? Array.from(modele.cells).findIndex((td) => td.textContent.includes(texte)) : -1;
  if (t && t.parentElement && t.tBodies.length > 0 && cellule >= 0) {
    const table = t.cloneNode(false);
    table.style.position = 'absolute';
    table.style.visibility = 'hidden';
    table.style.left = '0';
    table.style.top = '0';
    table.style.width = t.getBoundingClientRect().width + 'px';
    if (t.tHead) table.appendChild(t.tHead.cloneNode(true));
    const corps = t.tBodies[0].cloneNode(false);
    table.appendChild(corps);
    c = { modele, texte, cellule, table, corps, parent: t.parentElement };
  }
  copies.set(id, c);
  return c;
};

const mesurees = []; // [index, row]
const sansGabarit = [];
for (const i of absentes) {
  const ligne = DEMANDE.lignes[i];
  const c = ligne.gabarit !== undefined ? copie(ligne.gabarit) : null;
  if (c === null) {
    sansGabarit.push(i);
    continue;
  }
  const tr = c.modele.cloneNode(true);
  tr.removeAttribute('data-line-id');
  const td = tr.cells[c.cellule];
  td.textContent = td.textContent.replace(c.texte, () => libelle(ligne));
  c.corps.appendChild(tr);
  mesurees.push([i, tr]);
}
const posees = [];
for (const c of copies.values()) {
  if (c === null || c.corps.rows.length === 0) continue;
  c.parent.appendChild(c.table);
  posees.push(c.table);
}

if (sansGabarit.length > 0) {
  const largeur = config.table_width_px > 0 ? config.table_width_px : 714;
  const designation = config.designation_cell_width_px > 0
    ? config.designation_cell_width_px
    : Math.floor(largeur * config.designation_ratio + 0.5);
  const autre = Math.max(20, Math.floor((largeur - designation) / 7));

  // The cells' padding, alignment and wrapping come from one rule of the style sheet
  // (.morvelin-fantome), not from a style on every cell.
  const fantomeTable = document.createElement('table');
  fantomeTable.className = 'morvelin-fantome';
  const st = fantomeTable.style;
  st.position = 'absolute';
  st.visibility = 'hidden';
  st.width = largeur + 'px';
  st.left = '-9999px';
  st.top = '0';
  st.fontSize = config.font_size + 'px';
  if (config.font_family !== '') st.fontFamily = config.font_family;
  st.lineHeight = config.line_height_px + 'px';
  st.borderCollapse = 'collapse';
  st.tableLayout = 'fixed';
  st.setProperty('--morvelin-fantome-padding', config.padding_v + 'px ' + config.padding_h + 'px');
  const colonnes = document.createElement('colgroup');
  for (let i = 0; i < 8; ++i) {
    const col = document.createElement('col');
    col.style.width = (i === 1 ? designation : autre) + 'px';
    colonnes.appendChild(col);
  }
  fantomeTable.appendChild(colonnes);
  const corps = document.createElement('tbody');
  fantomeTable.appendChild(corps);

  const cellule = (texte) => {
    const td = document.createElement('td');
    td.textContent = texte;
    return td;
  };
  for (const i of sansGabarit) {
    const ligne = DEMANDE.lignes[i];
    const tr = document.createElement('tr');
    if (ligne.section) {
      tr.className = 'morvelin-fantome-titre';
      const titre = cellule(ligne.cellules[0]);
      titre.colSpan = 6;
      tr.append(titre, cellule('-'), cellule('-'));
    } else {
      for (const texte of ligne.cellules) tr.appendChild(cellule(texte));
    }
    corps.appendChild(tr);
    mesurees.push([i, tr]);
  }
  document.body.appendChild(fantomeTable);
  posees.push(fantomeTable);
}
for (const [i, tr] of mesurees) fantome[i] = hauteur(tr);
for (const t of posees) t.remove();

return { rendues, table, feuilles, fantome };
