// Einstellungen (placeholder: the game settings editor comes with its backend).
import { comingSoonPage } from './placeholder.js';

export default comingSoonPage({
  id: 'settings',
  title: 'Einstellungen',
  iconName: 'settings',
  lead: 'Grafik, Anzeige, Fahren, Kamera, Audio und Gameplay des Spiels – und die Einstellungen des Launchers – bekommen hier bald ihren Platz.',
  items: [
    ['monitor', 'Grafik und Anzeige inklusive Upscaling'],
    ['volume', 'Audio und Gameplay'],
    ['sparkle', 'Farbe, HUD-Größe und Sprache des Launchers'],
  ],
});
