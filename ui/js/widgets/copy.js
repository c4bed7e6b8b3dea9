// Copies a text to the clipboard and says so.
import { toast } from './toast.js';

function fallbackCopy(text) {
  const ta = document.createElement('textarea');
  ta.value = text;
  ta.setAttribute('readonly', '');
  ta.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
  document.body.appendChild(ta);
  ta.select();
  let ok = false;
  try { ok = document.execCommand('copy'); } catch { ok = false; }
  ta.remove();
  return ok;
}

export async function copyText(text, label = 'Kopiert') {
  const t = String(text ?? '');
  let ok = false;
  try {
    if (navigator.clipboard?.writeText) { await navigator.clipboard.writeText(t); ok = true; }
  } catch { ok = false; }
  if (!ok) ok = fallbackCopy(t);
  toast(`${label}: ${t}`, ok ? 'ok' : 'info', 2600);
  return ok;
}
