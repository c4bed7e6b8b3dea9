// Colour and style codes in server names ("^0"–"^f", "^l" "^n" "^o" "^m",
// "^r", "^p"). They become elements; the text itself is never markup.
export const CODE_COLORS = {
  0: '#3a3a3a', 1: '#3b5bdb', 2: '#2fb344', 3: '#1fb5b5', 4: '#e03131', 5: '#b340c8', 6: '#ffaa00', 7: '#b8b8b8',
  8: '#7a7a7a', 9: '#6b7dff', a: '#55ff55', b: '#55ffff', c: '#ff5555', d: '#ff55ff', e: '#ffff55', f: '#ffffff',
};
const STYLE = { l: 'bold', n: 'underline', o: 'italic', m: 'strike' };

// Splits a coded text into runs: {text, color, bold, underline, italic, strike}
// or {br: true} for a line break.
export function parseCodes(text) {
  const s = String(text ?? '');
  const runs = [];
  let cur = { color: null, bold: false, underline: false, italic: false, strike: false };
  let buf = '';
  const flush = () => { if (buf) runs.push({ text: buf, ...cur }); buf = ''; };
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    const k = s[i + 1];
    if (c === '^' && k !== undefined) {
      if (k in CODE_COLORS) { flush(); cur = { ...cur, color: k }; i++; continue; }
      if (k in STYLE) { flush(); cur = { ...cur, [STYLE[k]]: true }; i++; continue; }
      if (k === 'r') { flush(); cur = { color: null, bold: false, underline: false, italic: false, strike: false }; i++; continue; }
      if (k === 'p') { flush(); runs.push({ br: true }); i++; continue; }
    }
    buf += c;
  }
  flush();
  return runs;
}

export function plainName(text) {
  return parseCodes(text).map((r) => (r.br ? ' ' : r.text)).join('').replace(/\s+/g, ' ').trim();
}

export function colorName(text) {
  const frag = document.createDocumentFragment();
  for (const r of parseCodes(text)) {
    if (r.br) { frag.appendChild(document.createElement('br')); continue; }
    const plain = !r.color && !r.bold && !r.underline && !r.italic && !r.strike;
    if (plain) { frag.appendChild(document.createTextNode(r.text)); continue; }
    const span = document.createElement('span');
    span.className = 'cc';
    if (r.color) { span.style.color = CODE_COLORS[r.color]; span.dataset.c = r.color; }
    if (r.bold) span.style.fontWeight = '700';
    if (r.italic) span.style.fontStyle = 'italic';
    const deco = [r.underline && 'underline', r.strike && 'line-through'].filter(Boolean).join(' ');
    if (deco) span.style.textDecoration = deco;
    span.textContent = r.text;
    frag.appendChild(span);
  }
  return frag;
}
