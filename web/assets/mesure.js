// One measuring pass of the print view, run as the body of an async function right after the
// line `const DEMANDE = {...};`. It reads what the pages on screen actually take (the rendered
// rows, the lines table's typography, the room above the lines and the footer band) and lays
// every requested line once in a hidden copy of the table, then returns
// { rendues, table, geometrie, fantome }.

const pages = Array.from(document.querySelectorAll('.page-preview'));

// Lay the pages out first, so that the fonts they use start loading, then wait for them: rows
// measured in a fallback font would move again at the next pass.
void document.body.offsetHeight;
await document.fonts.ready;

const cellulesTd = (tr) => Array.from(tr.children).filter((c) => c.tagName === 'TD');

// Rendered rows, by line id. A line repeated on several pages keeps its largest height.
const rendues = Object.create(null);
for (const tr of document.querySelectorAll('.page-preview tr[data-line-id]')) {
  const id = tr.getAttribute('data-line-id');
  const h = tr.offsetHeight;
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

// An element's top within its page, in layout pixels (transforms ignored), or null when its
// chain of offset parents does not reach the page.
const topDansPage = (element, page) => {
  let y = 0;
  let e = element;
  while (e && e !== page) {
    y += e.offsetTop;
    e = e.offsetParent;
  }
  return e === page ? y : null;
};

// The room above the page's first line: the top of its table plus the table's header.
const auDessusDuCorps = (page) => {
  const premiere = page.querySelector('tbody tr[data-line-id]');
  const t = premiere ? premiere.closest('table') : null;
  if (!t) return null;
  const top = topDansPage(t, page);
  if (top === null) return null;
  return top + (t.tHead ? t.tHead.offsetHeight : 0);
};

let geometrie = null;
const mesuree = pages.findIndex((p) => auDessusDuCorps(p) !== null);
if (mesuree >= 0) {
  const page = pages[mesuree];
  const aboveFirst = auDessusDuCorps(page);
  let aboveContinuation = aboveFirst;
  for (const suivante of pages.slice(mesuree + 1)) {
    const v = auDessusDuCorps(suivante);
    if (v !== null) {
      aboveContinuation = Math.max(aboveFirst, v);
      break;
    }
  }
  let footerTop = null;
  const pieds = page.querySelectorAll(
    '[data-element-type="legalFooter"], [data-element-type="pageNumber"]');
  for (const pied of pieds) {
    const top = topDansPage(pied, page);
    if (top !== null && (footerTop === null || top < footerTop)) footerTop = top;
  }
  geometrie = { pageHeight: page.offsetHeight, aboveFirst, aboveContinuation, footerTop };
}

// Every requested line laid once in a hidden table of the lines table's width, typography and
// columns, one row at a time.
const config = DEMANDE.config;
const fantome = DEMANDE.lignes.map(() => null);
const largeur = config.table_width_px > 0 ? config.table_width_px : 714;
const designation = config.designation_cell_width_px > 0
  ? config.designation_cell_width_px
  : Math.floor(largeur * config.designation_ratio + 0.5);
const autre = Math.max(20, Math.floor((largeur - designation) / 7));

const fantomeTable = document.createElement('table');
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
const colonnes = document.createElement('colgroup');
for (let i = 0; i < 8; ++i) {
  const col = document.createElement('col');
  col.style.width = (i === 1 ? designation : autre) + 'px';
  colonnes.appendChild(col);
}
fantomeTable.appendChild(colonnes);
const corps = document.createElement('tbody');
fantomeTable.appendChild(corps);
document.body.appendChild(fantomeTable);

const remplissage = config.padding_v + 'px ' + config.padding_h + 'px';
const cellule = (texte) => {
  const td = document.createElement('td');
  td.style.padding = remplissage;
  td.textContent = texte;
  return td;
};
DEMANDE.lignes.forEach((ligne, i) => {
  const tr = document.createElement('tr');
  if (ligne.section) {
    const titre = cellule(ligne.cellules[0]);
    titre.colSpan = 6;
    titre.style.fontWeight = '600';
    tr.append(titre, cellule('-'), cellule('-'));
  } else {
    ligne.cellules.forEach((texte, j) => {
      const td = cellule(texte);
      td.style.verticalAlign = 'top';
      td.style.whiteSpace = j === 1 ? 'pre-line' : 'normal';
      tr.appendChild(td);
    });
  }
  corps.appendChild(tr);
  fantome[i] = tr.offsetHeight;
  tr.remove();
});
fantomeTable.remove();

return { rendues, table, geometrie, fantome };
