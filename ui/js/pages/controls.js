// Steuerung (placeholder: the controller settings come with their backend).
import { comingSoonPage } from './placeholder.js';

export default comingSoonPage({
  id: 'controls',
  title: 'Steuerung',
  iconName: 'controls',
  lead: 'Lenkräder, Gamepads und Tastatur: Belegungen ansehen, Lenkwinkel und Force-Feedback einstellen.',
  items: [
    ['wheel', 'Lenkwinkel und Force-Feedback'],
    ['keyboard', 'Belegungen aller Geräte'],
    ['controls', 'Gamepads und Joysticks'],
  ],
});
