// Translations of the Mods page's conflict and profile views and of the
// window-wide drop: lines "Deutsch|English|Français|Русский".
// "#" in the German text stands for a number.
export default `
Konflikte|Conflicts|Conflits|Конфликты
Dateien, die mehrere aktive Mods mitbringen. Es gilt die Datei der Mod, die in der Ladereihenfolge zuerst kommt; Dateien des Spiels gehen vor.|Files that several active mods ship. The file of the mod that comes first in the load order counts; the game's own files come first.|Fichiers fournis par plusieurs mods actifs. Le fichier du mod qui vient en premier dans l'ordre de chargement s'applique ; les fichiers du jeu passent avant.|Файлы, которые есть сразу в нескольких активных модах. Действует файл мода, который раньше в порядке загрузки; файлы игры важнее.
Neu prüfen|Check again|Vérifier à nouveau|Проверить снова
Pfade zeigen|Show paths|Afficher les chemins|Показать пути
Pfade ausblenden|Hide paths|Masquer les chemins|Скрыть пути
gewinnt|wins|gagne|побеждает
verliert|loses|perd|проигрывает
Spiel geht vor|Game comes first|Le jeu passe avant|Игра важнее
# gemeinsame Dateien|# shared files|# fichiers communs|Общих файлов: #
# Dateien des Spiels|# game files|# fichiers du jeu|Файлов игры: #
# Überschneidungen|# overlaps|# chevauchements|Пересечений: #
# Dateien|# files|# fichiers|Файлов: #
# aktive Mods geprüft|# active mods checked|# mods actifs vérifiés|Проверено активных модов: #
# Mod-Paare mit gemeinsamen Dateien|# mod pairs with shared files|# paires de mods avec des fichiers communs|Пар модов с общими файлами: #
Wird geprüft …|Checking …|Vérification …|Проверка …
Keine Konflikte|No conflicts|Aucun conflit|Конфликтов нет
Keine aktive Mod überschreibt Dateien einer anderen.|No active mod overrides another one's files.|Aucun mod actif ne remplace les fichiers d'un autre.|Ни один активный мод не заменяет файлы другого.
Konflikte konnten nicht geprüft werden.|Conflicts could not be checked.|Impossible de vérifier les conflits.|Не удалось проверить конфликты.
Name des Profils, z. B. Drift-Abend|Profile name, e.g. Drift night|Nom du profil, p. ex. Soirée drift|Название профиля, напр. Дрифт-вечер
Aktuelle Auswahl speichern|Save current selection|Enregistrer la sélection actuelle|Сохранить текущий набор
Profil-Code importieren|Import profile code|Importer un code de profil|Импорт кода профиля
Profil-Code einfügen (VXP1-…)|Paste profile code (VXP1-…)|Coller le code de profil (VXP1-…)|Вставьте код профиля (VXP1-…)
Code prüfen|Check code|Vérifier le code|Проверить код
Bitte einen Namen für das Profil eingeben.|Please enter a name for the profile.|Veuillez saisir un nom pour le profil.|Введите название профиля.
Profil gespeichert (# Mods)|Profile saved (# mods)|Profil enregistré (# mods)|Профиль сохранён (модов: #)
Profil aktiviert|Profile activated|Profil activé|Профиль включён
Profil aktiviert – # Mods fehlen|Profile activated – # mods missing|Profil activé – # mods manquants|Профиль включён – не хватает модов: #
# Mods fehlen|# mods missing|# mods manquants|Не хватает модов: #
Profil umbenennen|Rename profile|Renommer le profil|Переименовать профиль
Umbenennen|Rename|Renommer|Переименовать
Profil teilen|Share profile|Partager le profil|Поделиться профилем
Diesen Code an Freunde schicken; sie fügen ihn unter „Profil-Code importieren“ ein.|Send this code to friends; they paste it under “Import profile code”.|Envoyez ce code à vos amis ; ils le collent sous « Importer un code de profil ».|Отправьте этот код друзьям; они вставят его в «Импорт кода профиля».
Code kopiert|Code copied|Code copié|Код скопирован
Profil löschen?|Delete profile?|Supprimer le profil ?|Удалить профиль?
Aktiv|Active|Actif|Активен
Aktivieren|Activate|Activer|Включить
Teilen|Share|Partager|Поделиться
Noch keine Profile|No profiles yet|Aucun profil pour l'instant|Профилей пока нет
Die aktiven Mods unter einem Namen speichern und später mit einem Klick wieder einschalten.|Save the active mods under a name and switch them back on later with one click.|Enregistrez les mods actifs sous un nom et réactivez-les plus tard en un clic.|Сохраните активные моды под именем и включайте их потом одним щелчком.
Profile konnten nicht geladen werden.|Profiles could not be loaded.|Impossible de charger les profils.|Не удалось загрузить профили.
Wartet …|Waiting …|En attente …|Ожидание …
# aus dem Repository installieren|Install # from the repository|Installer # depuis le dépôt|Установить из репозитория: #
Als Profil speichern|Save as profile|Enregistrer comme profil|Сохранить как профиль
# vorhanden|# present|# présents|Есть: #
# im Repository|# in the repository|# dans le dépôt|В репозитории: #
# fehlen|# missing|# manquants|Нет: #
Vorhanden|Present|Présents|Есть
Im Repository|In the repository|Dans le dépôt|В репозитории
Fehlen|Missing|Manquants|Нет
Zip-Dateien loslassen, um sie als Mods zu installieren|Drop zip files to install them as mods|Déposez des fichiers zip pour les installer comme mods|Отпустите zip-файлы, чтобы установить их как моды
Nur .zip-Dateien können als Mod installiert werden.|Only .zip files can be installed as mods.|Seuls les fichiers .zip peuvent être installés comme mods.|Как мод можно установить только файлы .zip.
# Datei(en) übersprungen|# file(s) skipped|# fichier(s) ignoré(s)|Пропущено файлов: #
nur .zip-Dateien können als Mod installiert werden.|only .zip files can be installed as mods.|seuls les fichiers .zip peuvent être installés comme mods.|как мод можно установить только файлы .zip.
Bitte einen Profil-Code einfügen.|Please paste a profile code.|Veuillez coller un code de profil.|Вставьте код профиля.
Das ist kein Profil-Code von Varnix.drive.|This is not a Varnix.drive profile code.|Ce n'est pas un code de profil Varnix.drive.|Это не код профиля Varnix.drive.
Der Profil-Code ist beschädigt – bitte prüfen, ob er vollständig und unverändert kopiert wurde.|The profile code is damaged – please check that it was copied completely and unchanged.|Le code de profil est endommagé – vérifiez qu'il a été copié en entier et sans modification.|Код профиля повреждён – проверьте, что он скопирован полностью и без изменений.
Dieser Profil-Code stammt aus einer neueren Version von Varnix.drive. Bitte zuerst den Launcher aktualisieren.|This profile code comes from a newer version of Varnix.drive. Please update the launcher first.|Ce code de profil provient d'une version plus récente de Varnix.drive. Veuillez d'abord mettre à jour le launcher.|Этот код профиля из более новой версии Varnix.drive. Сначала обновите лаунчер.
Ein Profil mit diesem Namen gibt es schon.|A profile with this name already exists.|Un profil portant ce nom existe déjà.|Профиль с таким названием уже есть.
Profil nicht gefunden.|Profile not found.|Profil introuvable.|Профиль не найден.
`;
