// Translations of the Setup page and the update notes: lines
// "Deutsch|English|Français|Русский". "#" in the German text stands for a number.
export default `
Ordner|Folders|Dossiers|Папки
System|System|Système|Система
Support|Support|Assistance|Поддержка
Spielordner|Game folder|Dossier du jeu|Папка игры
Benutzerordner|User folder|Dossier utilisateur|Папка пользователя
BeamMP-Launcher|BeamMP launcher|Lanceur BeamMP|Лаунчер BeamMP
Programm|Program|Programme|Программа
Einstellungen & Log|Settings & log|Paramètres et journal|Настройки и журнал
Cache|Cache|Cache|Кэш
Mods|Mods|Mods|Моды
Öffnen|Open|Ouvrir|Открыть
Ändern|Change|Modifier|Изменить
Zeigen|Show|Afficher|Показать
Leeren|Clear|Vider|Очистить
BeamMP|BeamMP|BeamMP|BeamMP
automatisch|automatic|automatique|автоматически
nicht gefunden|not found|introuvable|не найдено
nicht eingerichtet (optional)|not set up (optional)|non configuré (facultatif)|не настроено (необязательно)
Launcher|Launcher|Lanceur|Лаунчер
Karten|Maps|Cartes|Карты
Fahrzeuge|Vehicles|Véhicules|Транспорт
Browser|Browser|Navigateur|Браузер
Standardbrowser|Default browser|Navigateur par défaut|Браузер по умолчанию
Betriebssystem|Operating system|Système d'exploitation|Операционная система
Spielstart|Game start|Lancement du jeu|Запуск игры
nativ|native|natif|нативно
über Steam (Proton)|through Steam (Proton)|via Steam (Proton)|через Steam (Proton)
Diagnosepaket|Diagnostics package|Paquet de diagnostic|Пакет диагностики
Packt Versionen, Pfade, Logs und Einstellungen (ohne Schlüssel) in eine Zip-Datei für den Support.|Packs versions, paths, logs and settings (without keys) into a zip file for support.|Regroupe versions, chemins, journaux et paramètres (sans clés) dans un fichier zip pour l'assistance.|Упаковывает версии, пути, журналы и настройки (без ключей) в zip-файл для поддержки.
Diagnosepaket erstellen|Create diagnostics package|Créer le paquet de diagnostic|Создать пакет диагностики
Diagnosepaket gespeichert|Diagnostics package saved|Paquet de diagnostic enregistré|Пакет диагностики сохранён
Gespeichert:|Saved:|Enregistré :|Сохранено:
Neu einlesen|Re-scan|Relire|Пересканировать
Liest Karten, Fahrzeuge und Mods neu aus dem Spielordner.|Reads maps, vehicles and mods from the game folder again.|Relit les cartes, véhicules et mods depuis le dossier du jeu.|Заново считывает карты, транспорт и моды из папки игры.
Automatische Erkennung|Automatic detection|Détection automatique|Автоопределение
Vergisst die selbst gewählten Pfade und sucht Spiel, Benutzerordner und BeamMP wieder selbst.|Forgets the paths you chose and finds the game, user folder and BeamMP by itself again.|Oublie les chemins choisis et retrouve seul le jeu, le dossier utilisateur et BeamMP.|Забывает выбранные пути и снова сам находит игру, папку пользователя и BeamMP.
Zurücksetzen|Reset|Réinitialiser|Сбросить
Cache geleert|Cache cleared|Cache vidé|Кэш очищен
Pfad gesetzt|Path set|Chemin défini|Путь задан
Pfad gesetzt – Daten werden neu eingelesen …|Path set – reading the game data again …|Chemin défini – relecture des données …|Путь задан – данные считываются заново …
Pfade werden wieder automatisch erkannt|Paths are detected automatically again|Les chemins sont de nouveau détectés automatiquement|Пути снова определяются автоматически
In diesem Ordner wurde BeamNG.drive nicht gefunden.|BeamNG.drive was not found in this folder.|BeamNG.drive est introuvable dans ce dossier.|В этой папке BeamNG.drive не найден.
# Karten und # Fahrzeuge geladen|# maps and # vehicles loaded|# cartes et # véhicules chargés|Загружено карт: #, транспорта: #
Zur Website|To the website|Vers le site|На сайт
Update-Adresse muss https verwenden – bitte die neue Version von der Website laden.|The update address must use https – please download the new version from the website.|L'adresse de mise à jour doit utiliser https – veuillez télécharger la nouvelle version depuis le site.|Адрес обновления должен использовать https – скачайте новую версию с сайта.
Das Update hat keine Prüfsumme – bitte die neue Version von der Website laden.|The update has no checksum – please download the new version from the website.|La mise à jour n'a pas de somme de contrôle – veuillez télécharger la nouvelle version depuis le site.|У обновления нет контрольной суммы – скачайте новую версию с сайта.
`;
