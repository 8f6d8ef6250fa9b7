// One measuring pass of the print view, run as the body of an async function right after the
// line `const DEMANDE = {...};`. It reads what the sheets on screen actually take, in one layout:
// the rendered rows, the lines table's typography, and for every sheet that shows lines the room
// its rows have and whether each of them lies whole inside its box. Lines that no sheet shows are
// laid all at once in hidden copies of the tables, and so is, whole, each line whose text the
// sheets share out. A row taller than the least room of a sheet also gives its text line by line,
// which the press shares out between sheets (or, when its tallest cell is not its text, that
// cell's column), and each sheet of a shared line what it reads. It returns { rendues, table,
// feuilles, fantome, tranches, parties }.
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

// The body of a sheet's lines table.
const corpsDe = (page) => {
  const t = page.querySelector('[data-testid="RenderLinesTable"] > table');
  return t && t.tBodies.length > 0 ? t.tBodies[0] : null;
};

// Rendered rows, by line id. A line repeated on several pages keeps its largest height. On the
// sheets of a shared line, its own row shows a part of it (the line is measured whole below): the
// last row of its first sheet, the rows of the next ones. The rows above it on its first sheet
// (the headings that go with it, and what stands above them) are whole, and measured there.
const rendues = Object.create(null);
const enPlace = []; // [row, height]
for (const page of pages) {
  const partie = page.getAttribute('data-partie');
  if (partie !== null && partie !== '0') continue;
  const corps = partie === null ? null : corpsDe(page);
  const sienne = corps && corps.rows.length > 0 ? corps.rows[corps.rows.length - 1] : null;
  for (const tr of page.querySelectorAll('tr[data-line-id]')) {
    if (partie !== null && (sienne === null || tr === sienne)) continue;
    const id = tr.getAttribute('data-line-id');
    const h = hauteur(tr);
    if (id === '' || !(h > 0)) continue;
    enPlace.push([tr, h]);
    if (!(id in rendues) || rendues[id] < h) rendues[id] = h;
  }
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

// How far a cell's content reaches past [gauche, droite] sideways (its own box, within the
// element's), fractional pixels kept, and why: 'caractere' when the character that does is wider
// than the cell's own room for text (no break can help it), 'cadre' when the cell itself lies
// past its element's box, 'texte' otherwise. The text as a whole first; character by character
// only where it seems to reach past: the blanks that end a wrapped line of a note hang past the
// edge and are not drawn. A run of characters reaches as far as the furthest of them, so a run
// that reaches no further than what was found is passed over whole, and any other halved down to
// its characters: a cell of any length takes a few looks for each place that reaches past.
const plageCase = document.createRange();
const horsDeCase = (td, gauche, droite) => {
  const r = td.getBoundingClientRect();
  const g = Math.max(r.left, gauche);
  const d = Math.min(r.right, droite);
  plageCase.selectNodeContents(td);
  const tout = plageCase.getBoundingClientRect();
  if (tout.width === 0 || (tout.left >= g - 0.01 && tout.right <= d + 0.01)) return null;
  const s = getComputedStyle(td);
  const place = r.width - nombre(s.paddingLeft) - nombre(s.paddingRight) -
    nombre(s.borderLeftWidth) - nombre(s.borderRightWidth);
  const cadre = r.left < gauche - 0.01 || r.right > droite + 0.01;
  let pire = null;
  const horsDe = (boites) => {
    let h = -Infinity;
    for (const b of boites) h = Math.max(h, b.right - d, g - b.left);
    return h;
  };
  // A character outside the basic plane is two code units and one box.
  const finDe = (t, i) => {
    const c = t.charCodeAt(i);
    return c >= 0xd800 && c <= 0xdbff && i + 1 < t.length ? i + 2 : i + 1;
  };
  const voir = (n, debut, fin) => {
    const t = n.data;
    plageCase.setStart(n, debut);
    plageCase.setEnd(n, fin);
    const boites = plageCase.getClientRects();
    // A thousandth of slack: a run's boxes and its characters' are measured apart.
    const hors = horsDe(boites);
    if (!(hors > 0.01 - 1e-3) || (pire && pire.depassement >= hors - 1e-3)) return;
    if (finDe(t, debut) >= fin) {
      if (/\s/.test(t[debut])) return;
      for (const b of boites) {
        const ici = Math.max(b.right - d, g - b.left);
        if (!(ici > 0.01) || (pire && pire.depassement >= ici)) continue;
        pire = { depassement: ici, raison: cadre ? 'cadre' : b.width > place + 0.01 ? 'caractere' : 'texte' };
      }
      return;
    }
    let milieu = (debut + fin) >> 1;
    const c = t.charCodeAt(milieu);
    if (c >= 0xdc00 && c <= 0xdfff) milieu += milieu - 1 > debut ? -1 : 1;
    voir(n, debut, milieu);
    voir(n, milieu, fin);
  };
  const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
  for (let n = marcheur.nextNode(); n; n = marcheur.nextNode())
    if (n.data.length > 0) voir(n, 0, n.data.length);
  return pire;
};

// The header of the column a cell starts at, in its table's first header row.
const enTeteDe = (td) => {
  const t = td.closest('table');
  const entete = t && t.tHead && t.tHead.rows.length > 0 ? t.tHead.rows[0] : null;
  if (!entete) return null;
  let colonne = 0;
  for (const c of td.parentElement.cells) {
    if (c === td) break;
    colonne += c.colSpan;
  }
  let vue = 0;
  for (const th of entete.cells) {
    if (vue === colonne) {
      const toutes = Array.from(entete.cells).reduce((n, c) => n + c.colSpan, 0);
      return { colonne: th.textContent.trim(), toutes: td.colSpan >= toutes };
    }
    vue += th.colSpan;
  }
  return null;
};

// The cell of a sheet's tables whose content reaches furthest past its own box sideways: its
// row's line, its column and why; null when every cell holds its content.
const debordDe = (page) => {
  let pire = null;
  const boites = page.querySelectorAll('[data-element-type="linesTable"], ' +
    '[data-element-type="quoteLinesTable"], [data-element-type="invoiceLinesTable"], ' +
    '[data-element-type="dataTable"]');
  for (const boite of boites) {
    const b = boite.getBoundingClientRect();
    for (const t of boite.querySelectorAll('table')) {
      for (const corps of t.tBodies) {
        for (const tr of corps.rows) {
          for (const td of tr.cells) {
            const hors = horsDeCase(td, b.left, b.right);
            if (hors === null || (pire && pire.depassement >= hors.depassement)) continue;
            const entete = enTeteDe(td);
            pire = {
              ligne: tr.getAttribute('data-line-id'),
              colonne: entete ? entete.colonne : null,
              toutes: entete ? entete.toutes : false,
              donnees: boite.getAttribute('data-element-type') === 'dataTable',
              ...hors,
            };
          }
        }
      }
    }
  }
  return pire;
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
  const partie = page.getAttribute('data-partie');
  feuilles.push({
    feuille: index + 1,
    morceau: morceau === null ? null : Number(morceau),
    partie: partie === null ? null : Number(partie),
    place,
    depassement,
    ligne,
    debord: debordDe(page),
  });
});

// The rows taller than this may need sharing out between sheets: the least room of the sheets
// measured, or of the cut when the press knows it.
const seuil = feuilles.reduce((m, f) => (f.place === null ? m : Math.min(m, f.place)),
  DEMANDE.seuil ?? Infinity);

const plage = document.createRange();
const hauteurContenu = (e) => {
  plage.selectNodeContents(e);
  return plage.getBoundingClientRect().height;
};

// The first character at or after `o` of text node `n` that has a box, with its box; null at the
// node's end.
const boiteApres = (n, o) => {
  for (; o < n.data.length; ++o) {
    plage.setStart(n, o);
    plage.setEnd(n, o + 1);
    const r = plage.getClientRects();
    if (r.length > 0) return [o, r[0]];
  }
  return null;
};

// The smallest p in (o, fin] for which `apres(p)` holds, `apres` being false up to some point and
// true from there on, and true at `fin`: by strides that double, then by halving, so that finding
// the end of a line costs a few looks for its own length, whatever follows it.
const premierApres = (o, fin, apres) => {
  let bas = o + 1;
  let haut = fin;
  for (let pas = 1; bas + pas - 1 < fin; pas *= 2) {
    if (apres(bas + pas - 1)) {
      haut = bas + pas - 1;
      break;
    }
    bas += pas;
  }
  while (bas < haut) {
    const milieu = (bas + haut) >> 1;
    if (apres(milieu)) haut = milieu; else bas = milieu + 1;
  }
  return bas;
};

// Looking for a character's box, Chromium walks every line of its text node: in a node of
// thousands of lines, each look costs as much as all of them. For the time of a reading, a long
// node is cut into nodes of a few dozen lines, each cut right at a line's start, where it changes
// nothing of the layout: after each line feed that breaks a line, then at the first character of
// wrapped lines, found in the node itself. The nodes are put back by the function it returns.
const lignesParNoeud = 32;
const morceler = (td) => {
  const remises = [];
  const longs = [];
  const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
  for (let n = marcheur.nextNode(); n; n = marcheur.nextNode())
    if (n.data.length > 1024) longs.push(n);
  const couper = (n, coupes) => {
    if (coupes.length === 0) return [n];
    const morceaux = [];
    let debut = 0;
    for (const c of [...coupes, n.data.length]) {
      morceaux.push(document.createTextNode(n.data.slice(debut, c)));
      debut = c;
    }
    n.replaceWith(...morceaux);
    return morceaux;
  };
  for (const n of longs) {
    const t = n.data;
    const sauts = /^(pre|pre-wrap|pre-line|break-spaces)$/.test(
      getComputedStyle(n.parentElement).whiteSpace);
    const coupes = [];
    for (let i = sauts ? t.indexOf('\n') : -1; i >= 0 && i + 1 < t.length; i = t.indexOf('\n', i + 1))
      coupes.push(i + 1);
    const morceaux = [];
    for (const m of couper(n, coupes)) {
      if (m.data.length <= 1024) {
        morceaux.push(m);
        continue;
      }
      plage.selectNodeContents(m);
      const lignes = plage.getClientRects().length;
      if (lignes <= 2 * lignesParNoeud) {
        morceaux.push(m);
        continue;
      }
      // Cuts a few dozen lines apart (more apart in a node of very many, so that finding them
      // costs no more than reading the pieces), each at the start of the line after the one that
      // holds its share of the text.
      const pas = Math.max(lignesParNoeud, Math.ceil(Math.sqrt(lignes)));
      const cible = Math.max(1, Math.floor((m.data.length * pas) / lignes));
      const ici = [];
      for (let c = cible; c < m.data.length; c += cible) {
        if (ici.length > 0 && c <= ici[ici.length - 1]) continue;
        const courant = boiteApres(m, c);
        if (courant === null) break;
        const [o, r] = courant;
        const dessous = (p) => {
          const s = boiteApres(m, p);
          return s === null || (s[1].top + s[1].bottom) / 2 > r.bottom;
        };
        const debut = premierApres(o, m.data.length, dessous);
        const suite = boiteApres(m, debut);
        if (suite === null) break;
        if (ici.length === 0 || suite[0] > ici[ici.length - 1]) ici.push(suite[0]);
      }
      morceaux.push(...couper(m, ici));
    }
    if (morceaux.length > 1) remises.push([n, morceaux]);
  }
  return () => {
    for (const [n, morceaux] of remises) {
      morceaux[0].before(n);
      for (const m of morceaux) m.remove();
    }
  };
};

// The lines of a cell's text as laid out: the text of each (a line's text runs up to the first
// character of the next, so that the text is the lines put end to end) and the top of its first
// character. Characters without a box of their own (blanks collapsed at a break) stay with the
// line before them. Each line's end is found one character box at a time, by strides then halving.
const lignesDe = (td) => {
  const remettre = morceler(td);
  const noeuds = [];
  let total = 0;
  const marcheur = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
  for (let n = marcheur.nextNode(); n; n = marcheur.nextNode()) {
    noeuds.push([n, total]);
    total += n.data.length;
  }
  const texte = noeuds.map(([n]) => n.data).join('');
  const boite = (o) => {
    let bas = 0, haut = noeuds.length - 1;
    while (bas < haut) {
      const milieu = (bas + haut + 1) >> 1;
      if (noeuds[milieu][1] <= o) bas = milieu; else haut = milieu - 1;
    }
    const [n, debut] = noeuds[bas];
    plage.setStart(n, o - debut);
    plage.setEnd(n, o - debut + 1);
    const r = plage.getClientRects();
    return r.length > 0 ? r[0] : null;
  };
  // The first character at or after o that has a box, with it; null at the end.
  const suivant = (o) => {
    for (; o < total; ++o) {
      const r = boite(o);
      if (r) return [o, r];
    }
    return null;
  };
  const debuts = [];
  const hauts = [];
  for (let courant = suivant(0); courant;) {
    const [o, r] = courant;
    debuts.push(o);
    hauts.push(r.top);
    const dessous = (p) => {
      const s = suivant(p);
      return s === null || (s[1].top + s[1].bottom) / 2 > r.bottom;
    };
    courant = suivant(premierApres(o, total, dessous));
  }
  remettre();
  // Never between the two halves of a character outside the basic plane.
  for (let k = 1; k < debuts.length; ++k) {
    const c = texte.charCodeAt(debuts[k]);
    if (c >= 0xdc00 && c <= 0xdfff) --debuts[k];
  }
  const textes = debuts.map((d, k) => texte.slice(k === 0 ? 0 : d, debuts[k + 1] ?? total));
  return { textes, hauts };
};

// The full height of a cell: its content, its paddings and its borders.
const hauteurCellule = (c) => {
  const s = getComputedStyle(c);
  return hauteurContenu(c) + nombre(s.paddingTop) + nombre(s.paddingBottom) +
    nombre(s.borderTopWidth) + nombre(s.borderBottomWidth);
};

// A row's text line by line, from `td` or else its tallest cell: each line's height is the step
// to the next line's top (the last one's, the cell's line height, else the step before it), and
// what the row draws around them is the rest of its height. Its other cells' height too, and the
// column of the tallest of them. `longueurs`, when given, are the lengths the line's text may have:
// a tallest cell of another length is not its text (a long reference, say), which is never shared
// out, so only its column and height are given, not its lines.
const tranche = (tr, td, longueurs) => {
  const cellules = Array.from(tr.cells);
  if (!td) {
    let plusHaute = -1;
    for (const c of cellules) {
      const h = hauteurContenu(c);
      if (h > plusHaute) { plusHaute = h; td = c; }
    }
  }
  if (!td) return null;
  const colonneDe = (c) => {
    const entete = enTeteDe(c);
    return entete && entete.colonne !== '' ? entete.colonne : null;
  };
  if (longueurs !== undefined && !longueurs.includes(td.textContent.length))
    return { colonne: colonneDe(td), bords: 0, autres: hauteurCellule(td), textes: [], hauteurs: [] };
  const { textes, hauts } = lignesDe(td);
  if (textes.length === 0) return null;
  const h = hauteur(tr);
  const st = getComputedStyle(td);
  const interligne = parseFloat(st.lineHeight);
  const hauteurs = hauts.map((t, k) => (k + 1 < hauts.length ? hauts[k + 1] - t : 0));
  const derniere = hauteurs.length - 1;
  if (interligne > 0) hauteurs[derniere] = interligne;
  else if (derniere > 0) hauteurs[derniere] = hauteurs[derniere - 1];
  else hauteurs[derniere] = h - nombre(st.paddingTop) - nombre(st.paddingBottom);
  const bords = Math.max(0, h - hauteurs.reduce((a, b) => a + b, 0));
  let autres = 0;
  let colonneAutre = null;
  for (const c of cellules) {
    if (c === td) continue;
    const ici = hauteurCellule(c);
    if (ici > autres) {
      autres = ici;
      colonneAutre = colonneDe(c);
    }
  }
  return { bords, autres, colonneAutre, textes, hauteurs };
};

const tranches = [];
// The lengths each shown line's text may have, by id; a line whose id is not there is read whole.
// Own members only: an id may be the name of one every object has.
const longueurs = DEMANDE.longueurs ?? {};
for (const [tr, h] of enPlace) {
  if (!(h > seuil)) continue;
  const id = tr.getAttribute('data-line-id');
  const t = tranche(tr, null, Object.hasOwn(longueurs, id) ? longueurs[id] : undefined);
  if (t) tranches.push({ id, ligne: null, ...t });
}

// What each sheet of a shared line reads, in the order of the sheets.
const parties = [];
pages.forEach((page, index) => {
  const partie = page.getAttribute('data-partie');
  const ligne = page.getAttribute('data-ligne');
  if (partie === null || ligne === null) return;
  const corps = corpsDe(page);
  parties.push({
    feuille: index + 1,
    ligne: Number(ligne),
    partie: Number(partie),
    texte: corps ? corps.textContent : '',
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
const copiees = []; // [index, row]: the copies of a row on a sheet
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
  copiees.push([i, tr]);
}

// Each shared line whole, in a copy of the row of its first sheet whose cell of text holds the
// whole text: the line as it would lie on a sheet of its own, which its parts are cut from.
const entieres = []; // [request, row, cell, table, where it goes]
const partagees = DEMANDE.partagees ?? [];
for (const p of partagees) {
  const page = document.querySelector(
    '.page-preview[data-ligne="' + p.ligne + '"][data-partie="0"]');
  // Its row is the last of its first sheet: the headings that go with it stand above.
  const corps = page ? corpsDe(page) : null;
  const modele = corps && corps.rows.length > 0 ? corps.rows[corps.rows.length - 1] : null;
  const k = modele ? Array.from(modele.cells).findIndex((td) => td.textContent === p.debut) : -1;
  if (k < 0) continue;
  const t = corps.parentElement;
  const table = t.cloneNode(false);
  table.style.position = 'absolute';
  table.style.visibility = 'hidden';
  table.style.left = '0';
  table.style.top = '0';
  table.style.width = t.getBoundingClientRect().width + 'px';
  if (t.tHead) table.appendChild(t.tHead.cloneNode(true));
  const copieCorps = corps.cloneNode(false);
  const tr = modele.cloneNode(true);
  tr.removeAttribute('data-line-id');
  tr.cells[k].textContent = p.texte;
  copieCorps.appendChild(tr);
  table.appendChild(copieCorps);
  entieres.push([p, tr, tr.cells[k], table, t.parentElement]);
}
const posees = [];
for (const [, , , table, parent] of entieres) {
  parent.appendChild(table);
  posees.push(table);
}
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
const partagee = new Set(partagees.map((p) => p.ligne));
for (const [i, tr] of copiees) {
  if (!(fantome[i] > seuil) || partagee.has(i)) continue;
  const ligne = DEMANDE.lignes[i];
  const t = tranche(tr, null, ligne.section ? [] : [libelle(ligne).length]);
  if (t) tranches.push({ id: null, ligne: i, ...t });
}
for (const [p, tr, td] of entieres) {
  const h = hauteur(tr);
  fantome[p.ligne] = h;
  if (p.id !== null && (!(p.id in rendues) || rendues[p.id] < h)) rendues[p.id] = h;
  const t = tranche(tr, td);
  if (t) tranches.push({ id: null, ligne: p.ligne, ...t });
}
for (const t of posees) t.remove();

return { rendues, table, feuilles, fantome, tranches, parties };
