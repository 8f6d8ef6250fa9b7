// Builds the style sheet the program embeds: the fonts as data URLs, the font variables, the
// Tailwind build, our own rules, then the print rules, in that order.
//   node feuille_de_style.mjs <web folder> <output file>
import { execFileSync } from "node:child_process";
import subsetFont from "subset-font";
import { mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

const [web, sortie] = process.argv.slice(2);
if (!web || !sortie) {
  console.error("usage: feuille_de_style.mjs <web folder> <output file>");
  process.exit(2);
}
const modules = join(web, "node_modules");
const assets = join(web, "assets");

const polices = [
  ["Barlow", "400", "@fontsource/barlow/files/barlow-latin-400-normal.woff2"],
  ["Barlow", "500", "@fontsource/barlow/files/barlow-latin-500-normal.woff2"],
  ["Barlow", "600", "@fontsource/barlow/files/barlow-latin-600-normal.woff2"],
  ["Barlow", "700", "@fontsource/barlow/files/barlow-latin-700-normal.woff2"],
  ["Barlow", "800", "@fontsource/barlow/files/barlow-latin-800-normal.woff2"],
  ["Barlow Condensed", "600", "@fontsource/barlow-condensed/files/barlow-condensed-latin-600-normal.woff2"],
  ["Barlow Condensed", "700", "@fontsource/barlow-condensed/files/barlow-condensed-latin-700-normal.woff2"],
  // One variable face covers every weight the handwriting needs.
  ["Caveat", "400 700", "@fontsource-variable/caveat/files/caveat-latin-wght-normal.woff2"],
];

const faces = polices.map(([famille, graisse, fichier]) => {
  const donnees = readFileSync(join(modules, fichier)).toString("base64");
  return (
    `@font-face{font-family:"${famille}";font-style:normal;font-display:swap;` +
    `font-weight:${graisse};src:url(data:font/woff2;base64,${donnees}) format("woff2");}`
  );
});

// The few symbols the screens draw that the text faces lack, each taken from a symbol font that
// has it, cut down to those glyphs: a machine with none of them installed still draws them, and
// never an empty box. A symbol added to the screens is added here.
const symboles = [
  ["@fontsource/noto-sans-math/files/noto-sans-math-latin-400-normal.woff2", "←↑↓↪⤓⤢⧉"],
  ["@fontsource/noto-sans-symbols-2/files/noto-sans-symbols-2-symbols-400-normal.woff2",
   "○▲▼◉⛓✓✕"],
];

const plage = (texte) =>
  [...texte].map((c) => "U+" + c.codePointAt(0).toString(16).toUpperCase()).join(",");

const facesSymboles = await Promise.all(
  symboles.map(async ([fichier, glyphes]) => {
    const donnees = await subsetFont(readFileSync(join(modules, fichier)), glyphes, {
      targetFormat: "woff2",
    });
    return (
      '@font-face{font-family:"Morvelin Symboles";font-style:normal;font-display:block;' +
      `font-weight:100 900;unicode-range:${plage(glyphes)};` +
      `src:url(data:font/woff2;base64,${donnees.toString("base64")}) format("woff2");}`
    );
  }),
);

// The symbols come after each text face, which lacks them.
const variables =
  ':root{--font-geist-sans:"Barlow","Morvelin Symboles";' +
  '--font-barlow-condensed:"Barlow Condensed","Morvelin Symboles";' +
  '--font-caveat:"Caveat","Morvelin Symboles";}';

const travail = mkdtempSync(join(tmpdir(), "ormelis-tailwind-"));
let utilitaires;
try {
  const produit = join(travail, "tailwind.css");
  execFileSync(
    process.execPath,
    [join(modules, "@tailwindcss/cli/dist/index.mjs"), "-i", join(assets, "tailwind.css"), "-o", produit],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  utilitaires = readFileSync(produit, "utf8");
} finally {
  rmSync(travail, { recursive: true, force: true });
}

const feuille = [
  ...faces,
  ...facesSymboles,
  variables,
  utilitaires.trimEnd(),
  readFileSync(join(assets, "morvelin.css"), "utf8").trimEnd(),
  readFileSync(join(assets, "impression.css"), "utf8").trimEnd(),
].join("\n") + "\n";

// Written beside the target and renamed, so an interrupted build never leaves half a sheet.
const provisoire = join(dirname(sortie), `.feuille-${process.pid}.tmp`);
writeFileSync(provisoire, feuille);
renameSync(provisoire, sortie);
