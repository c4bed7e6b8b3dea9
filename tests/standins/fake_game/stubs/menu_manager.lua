-- The game's own menu manager: what Escape calls. Recorded, so a test sees
-- whether the game's menu or the launcher's opened.

ui_menuManager = {}
function ui_menuManager.toggleMenu() fake.record('ui_menuManager.toggleMenu') end
function ui_menuManager.openMenu() fake.record('ui_menuManager.openMenu') end
