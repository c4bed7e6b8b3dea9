// Every page of the window, by id. A page is { id, enter(section, arg), leave() }.
import sp from './sp.js';
import mp from './mp.js';
import career from './career.js';
import mods from './mods.js';
import settings from './settings.js';
import controls from './controls.js';
import setup from './setup.js';
import credits from './credits.js';

export const pages = { sp, mp, career, mods, settings, controls, setup, credits };
