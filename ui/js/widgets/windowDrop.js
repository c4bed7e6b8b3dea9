// Files dropped anywhere on the launcher window: .zip files go to the
// handler (the Mods page installs them), anything else is refused with a
// message. A dragged page element (no files) is left alone.
import { el } from '../dom.js';
import { toast } from './toast.js';
import { splitDrop } from '../pages/mods-views-logic.js';

const hasFiles = (e) => [...(e.dataTransfer?.types ?? [])].includes('Files');

export function installWindowDrop(onZips) {
  let hint = null;
  let depth = 0;
  const hide = () => { depth = 0; hint?.remove(); hint = null; };
  window.addEventListener('dragenter', (e) => {
    if (!hasFiles(e)) return;
    depth++;
    if (!hint) {
      hint = el('div', { class: 'drop-hint' }, el('div', { class: 'drop-hint-box' }, 'Zip-Dateien loslassen, um sie als Mods zu installieren'));
      document.body.appendChild(hint);
    }
  });
  window.addEventListener('dragleave', (e) => { if (hasFiles(e) && --depth <= 0) hide(); });
  window.addEventListener('dragover', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', (e) => {
    if (!hasFiles(e)) return;
    // The browser must never open a dropped file in place of the launcher.
    e.preventDefault();
    hide();
    const { zips, others } = splitDrop(e.dataTransfer?.files);
    if (others.length) {
      toast(zips.length
        ? `${others.length} Datei(en) übersprungen – nur .zip-Dateien können als Mod installiert werden.`
        : 'Nur .zip-Dateien können als Mod installiert werden.', 'err', 6500);
    }
    if (zips.length) onZips(zips);
  });
}
