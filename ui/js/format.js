// Numbers, sizes and relative times in the German locale.
const intFmt = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 0 });
const numFmts = new Map();

function num(n) { const v = Number(n); return Number.isFinite(v) ? v : 0; }

export function fmtInt(n) { return intFmt.format(Math.round(num(n))); }

export function fmtNum(n, digits = 0) {
  let f = numFmts.get(digits);
  if (!f) {
    f = new Intl.NumberFormat('de-DE', { minimumFractionDigits: digits, maximumFractionDigits: digits });
    numFmts.set(digits, f);
  }
  return f.format(num(n));
}

export function fmtSize(bytes) {
  const b = num(bytes);
  if (b <= 0) return '–';
  if (b >= 1e9) return `${fmtNum(b / 1e9, 1)} GB`;
  if (b >= 1e6) return `${fmtNum(b / 1e6, b >= 1e8 ? 0 : 1)} MB`;
  return `${fmtInt(b / 1e3)} KB`;
}

export function fmtAgo(unixMs, now = Date.now()) {
  const t = num(unixMs);
  const s = (now - t) / 1000;
  if (s < 90) return 'gerade eben';
  if (s < 3600) return `vor ${Math.round(s / 60)} min`;
  if (s < 86400) return `vor ${Math.round(s / 3600)} h`;
  if (s < 30 * 86400) return `vor ${Math.round(s / 86400)} Tagen`;
  return new Date(t).toLocaleDateString('de-DE');
}
