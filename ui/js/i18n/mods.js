// Translations of the Mods page: lines "Deutsch|English|Français|Русский".
// "#" in the German text stands for a number.
export default `
Installiert|Installed|Installés|Установленные
Durchsuchen|Browse|Parcourir|Обзор
Datei / Link|File / link|Fichier / lien|Файл / ссылка
Mods durchsuchen|Search mods|Rechercher des mods|Поиск модов
Alle an|All on|Tout activer|Включить все
Alle aus|All off|Tout désactiver|Выключить все
Ordner öffnen|Open folder|Ouvrir le dossier|Открыть папку
Alle|All|Tous|Все
Fahrzeuge|Vehicles|Véhicules|Транспорт
Karten|Maps|Cartes|Карты
Sonstiges|Other|Autres|Прочее
Aus Repository|From repository|Du dépôt|Из репозитория
Nur aktive|Active only|Actifs seulement|Только активные
Fahrzeug|Vehicle|Véhicule|Транспорт
Karte|Map|Carte|Карта
UI-App|UI app|Appli UI|UI-приложение
Lackierung|Skin|Livrée|Окраска
Sound|Sound|Son|Звук
Szenario|Scenario|Scénario|Сценарий
Mod|Mod|Mod|Мод
Neu|New|Nouveau|Новый
Repository|Repository|Dépôt|Репозиторий
Ausschalten|Switch off|Désactiver|Выключить
Einschalten|Switch on|Activer|Включить
Löschen|Delete|Supprimer|Удалить
Mod löschen?|Delete mod?|Supprimer le mod ?|Удалить мод?
Abbrechen|Cancel|Annuler|Отмена
Deaktivieren|Deactivate|Désactiver|Отключить
Alle Mods deaktivieren?|Deactivate all mods?|Désactiver tous les mods ?|Отключить все моды?
Alle Mods sind schon aktiv.|All mods are already on.|Tous les mods sont déjà actifs.|Все моды уже включены.
Alle Mods sind schon aus.|All mods are already off.|Tous les mods sont déjà désactivés.|Все моды уже выключены.
Bitte BeamNG.drive zuerst schließen.|Please close BeamNG.drive first.|Veuillez d'abord fermer BeamNG.drive.|Сначала закройте BeamNG.drive.
# Mods aktiviert|# mods switched on|# mods activés|Включено модов: #
# Mods deaktiviert|# mods switched off|# mods désactivés|Выключено модов: #
Keine Mods gefunden|No mods found|Aucun mod trouvé|Моды не найдены
Noch keine Mods installiert|No mods installed yet|Aucun mod installé|Моды ещё не установлены
Suche oder Filter ändern.|Change the search or the filters.|Modifiez la recherche ou les filtres.|Измените поиск или фильтры.
Im Tab „Durchsuchen“ findest du Mods aus dem offiziellen Repository.|The “Browse” tab finds mods in the official repository.|L'onglet « Parcourir » trouve des mods dans le dépôt officiel.|На вкладке «Обзор» — моды из официального репозитория.
BeamNG.drive läuft – Änderungen an Mods sind erst nach dem Beenden möglich.|BeamNG.drive is running – mods can be changed once it is closed.|BeamNG.drive est lancé – les mods pourront être modifiés après sa fermeture.|BeamNG.drive запущен – моды можно менять после выхода из игры.
Zip-Dateien hierher ziehen|Drop zip files here|Déposez des fichiers zip ici|Перетащите сюда zip-файлы
Mods werden in den Mods-Ordner des Spiels kopiert und beim nächsten Spielstart eingetragen.|Mods are copied to the game's mods folder and registered at the next game start.|Les mods sont copiés dans le dossier mods du jeu et enregistrés au prochain lancement.|Моды копируются в папку модов игры и регистрируются при следующем запуске.
Datei auswählen|Choose file|Choisir un fichier|Выбрать файл
Hochladen …|Upload …|Téléverser …|Загрузить …
Von einem Link installieren|Install from a link|Installer depuis un lien|Установить по ссылке
https://… (Link zu einer .zip-Datei)|https://… (link to a .zip file)|https://… (lien vers un fichier .zip)|https://… (ссылка на .zip-файл)
Installieren|Install|Installer|Установить
Erneut installieren|Install again|Réinstaller|Установить заново
Wird geladen …|Loading …|Chargement …|Загрузка …
Bitte .zip-Dateien verwenden.|Please use .zip files.|Veuillez utiliser des fichiers .zip.|Используйте файлы .zip.
Bitte einen gültigen http(s)-Link eingeben.|Please enter a valid http(s) link.|Veuillez saisir un lien http(s) valide.|Введите корректную http(s)-ссылку.
# installiert – Spieldaten werden aktualisiert|# installed – updating game data|# installé(s) – mise à jour des données|Установлено: # – данные игры обновляются
Keine Verbindung zum Launcher.|No connection to the launcher.|Pas de connexion au lanceur.|Нет связи с лаунчером.
Auf beamng.com nach Mods suchen|Search beamng.com for mods|Chercher des mods sur beamng.com|Искать моды на beamng.com
Alle Kategorien|All categories|Toutes les catégories|Все категории
Szenarien|Scenarios|Scénarios|Сценарии
Lackierungen|Skins|Livrées|Окраски
Mods für Mods|Mods for mods|Mods pour mods|Моды для модов
UI-Apps|UI apps|Applis UI|UI-приложения
Sounds|Sounds|Sons|Звуки
Kennzeichen|License plates|Plaques|Номерные знаки
Props|Props|Accessoires|Реквизит
Land|Land|Terrain|Местность
Track Builder|Track Builder|Track Builder|Track Builder
Automation|Automation|Automation|Automation
Zuletzt aktualisiert|Recently updated|Mis à jour récemment|Недавно обновлённые
Neueste|Newest|Plus récents|Новые
Meiste Downloads|Most downloads|Plus téléchargés|Больше всего загрузок
Beste Bewertung|Top rated|Mieux notés|Лучшие оценки
Name A–Z|Name A–Z|Nom A–Z|Название А–Я
Zurück|Back|Retour|Назад
Weiter|Next|Suivant|Далее
Seite # von #|Page # of #|Page # sur #|Страница # из #
Repository nicht erreichbar|Repository unreachable|Dépôt injoignable|Репозиторий недоступен
Mod-Seite konnte nicht geladen werden.|The mod page could not be loaded.|La page du mod n'a pas pu être chargée.|Не удалось загрузить страницу мода.
Im Spiel abonnieren|Subscribe in game|S'abonner en jeu|Подписаться в игре
Im Browser öffnen|Open in browser|Ouvrir dans le navigateur|Открыть в браузере
Download startet …|Download starting …|Téléchargement …|Загрузка начинается …
100 % – installiert|100 % – installed|100 % – installé|100 % – установлено
`;
