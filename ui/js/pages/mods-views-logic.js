// Rules of the Mods page's "Konflikte" and "Profile" views without the page.

// The conflict report turned around: per mod, the mods it overlaps with
// (with the shared files and whether it wins) and the game archives whose
// files it ships again. Mods with the most shared files first.
export function conflictsByMod(report, titles = new Map()) {
  const byMod = new Map();
  const entry = (name) => {
    if (!byMod.has(name)) byMod.set(name, { name, title: titles.get(name) || name, partners: [], game: [], total: 0 });
    return byMod.get(name);
  };
  for (const p of Array.isArray(report?.pairs) ? report.pairs : []) {
    const count = Number(p.count) || 0;
    entry(p.winner).partners.push({ other: p.loser, title: titles.get(p.loser) || p.loser, count, wins: true });
    entry(p.loser).partners.push({ other: p.winner, title: titles.get(p.winner) || p.winner, count, wins: false });
    entry(p.winner).total += count;
    entry(p.loser).total += count;
  }
  for (const g of Array.isArray(report?.gameFiles) ? report.gameFiles : []) {
    const count = Number(g.count) || 0;
    entry(g.mod).game.push({ archive: g.archive, count });
    entry(g.mod).total += count;
  }
  const list = [...byMod.values()];
  for (const m of list) m.partners.sort((a, b) => b.count - a.count || a.title.localeCompare(b.title));
  return list.sort((a, b) => b.total - a.total || a.title.localeCompare(b.title));
}

// The paths of one pair (or of one game archive) from the answer of
// /api/modconflicts?mod=NAME.
export function pairPaths(report, mod, other) {
  for (const p of Array.isArray(report?.pairs) ? report.pairs : []) {
    if ((p.winner === mod && p.loser === other) || (p.winner === other && p.loser === mod)) return p.paths ?? [];
  }
  return [];
}
export function gamePaths(report, mod, archive) {
  for (const g of Array.isArray(report?.gameFiles) ? report.gameFiles : []) {
    if (g.mod === mod && g.archive === archive) return g.paths ?? [];
  }
  return [];
}

// A profile name as the launcher stores it: trimmed; "" when unusable.
export function cleanName(name) {
  const s = String(name ?? '').trim();
  if (!s || [...s].length > 80 || /[\u0000-\u001f\u007f]/.test(s)) return '';
  return s;
}

// Only files count as a drop: .zip ones are installed, anything else is refused.
export function splitDrop(files) {
  const list = [...(files ?? [])];
  return { zips: list.filter((f) => /\.zip$/i.test(String(f?.name ?? ''))), others: list.filter((f) => !/\.zip$/i.test(String(f?.name ?? ''))) };
}
