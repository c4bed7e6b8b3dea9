// Mods (placeholder: the mod management comes with its own backend).
import { comingSoonPage } from './placeholder.js';

export default comingSoonPage({
  id: 'mods',
  title: 'Mods',
  iconName: 'mods',
  lead: 'Hier verwaltest du bald deine Mods, suchst im offiziellen Mod-Repository und installierst neue Mods per Datei oder Link.',
  items: [
    ['layers', 'Installierte Mods an- und ausschalten'],
    ['search', 'Im Mod-Repository stöbern'],
    ['download', 'Mods per Datei oder Link installieren'],
  ],
});
