// Translations of the shell: lines "Deutsch|English|Français|Русский".
// "#" in the German text stands for a number.
export default `
// navigation and sidebar
Credits|Credits|Crédits|Авторы
Singleplayer|Singleplayer|Solo|Одиночная игра
Multiplayer|Multiplayer|Multijoueur|Мультиплеер
Karriere|Career|Carrière|Карьера
Mods|Mods|Mods|Моды
Einstellungen|Settings|Paramètres|Настройки
Steuerung|Controls|Commandes|Управление
Setup|Setup|Configuration|Установка
Beenden|Quit|Quitter|Выход
Launcher beenden|Quit the launcher|Quitter le lanceur|Закрыть лаунчер
Navigation|Navigation|Navigation|Навигация
Klicken zum Überspringen|Click to skip|Cliquer pour passer|Нажмите, чтобы пропустить
Launcher|Launcher|Lanceur|Лаунчер
Spieldaten werden geladen …|Loading game data …|Chargement des données du jeu …|Загрузка данных игры …

// game status card
Spiel nicht gefunden|Game not found|Jeu introuvable|Игра не найдена
Unter Setup festlegen|Set it under Setup|À définir dans Configuration|Укажите в разделе «Установка»
BeamNG.drive läuft|BeamNG.drive is running|BeamNG.drive est lancé|BeamNG.drive запущен
Session-Host|Session host|Hôte de session|Хост сессии
Session|Session|Session|Сессия
Im Spiel|In game|En jeu|В игре
Startet …|Starting …|Démarrage …|Запуск …
BeamNG.drive wird geladen|BeamNG.drive is loading|Chargement de BeamNG.drive|BeamNG.drive загружается
bereit|ready|prêt|готово
Pausemenü öffnen|Open the pause menu|Ouvrir le menu pause|Открыть меню паузы

// corner chips and update
# online|# online|# en ligne|# онлайн
Spieler, die gerade Varnix.drive nutzen|Players using Varnix.drive right now|Joueurs qui utilisent Varnix.drive en ce moment|Игроки, которые сейчас используют Varnix.drive
Update auf|Update to|Mise à jour vers|Обновить до
v#.# aktuell|v#.# up to date|v#.# à jour|v#.# актуальна
v# aktuell|v# up to date|v# à jour|v# актуальна
Update-Server nicht erreichbar|Update server unreachable|Serveur de mise à jour injoignable|Сервер обновлений недоступен
Update-Prüfung fehlgeschlagen|Update check failed|Échec de la recherche de mise à jour|Не удалось проверить обновления
Der Update-Server ist noch nicht eingerichtet.|The update server is not set up yet.|Le serveur de mise à jour n’est pas encore configuré.|Сервер обновлений ещё не настроен.
Du hast die neueste Version (v#.#).|You have the latest version (v#.#).|Tu as la dernière version (v#.#).|У вас последняя версия (v#.#).
Du hast die neueste Version (v#).|You have the latest version (v#).|Tu as la dernière version (v#).|У вас последняя версия (v#).
Update v#.#|Update v#.#|Mise à jour v#.#|Обновление v#.#
Update v#|Update v#|Mise à jour v#|Обновление v#
Wollen Sie die Version aktualisieren?|Do you want to update to this version?|Voulez-vous installer cette version ?|Установить эту версию?
Installiert|Installed|Installée|Установлена
Später|Later|Plus tard|Позже
Aktualisieren|Update|Mettre à jour|Обновить
Wird heruntergeladen …|Downloading …|Téléchargement …|Загрузка …
Fertig – der Launcher startet neu …|Done – the launcher is restarting …|Terminé – le lanceur redémarre …|Готово – лаунчер перезапускается …
Schließen|Close|Fermer|Закрыть

// messages
Daten konnten nicht geladen werden|Data could not be loaded|Impossible de charger les données|Не удалось загрузить данные
Keine Verbindung zum Launcher.|No connection to the launcher.|Pas de connexion au lanceur.|Нет связи с лаунчером.
Zeitüberschreitung – der Launcher antwortet nicht.|Timed out – the launcher does not answer.|Délai dépassé – le lanceur ne répond pas.|Время ожидания истекло – лаунчер не отвечает.
Willkommen zurück!|Welcome back!|Bon retour !|С возвращением!
Kopiert|Copied|Copié|Скопировано
Kopieren|Copy|Copier|Копировать
Abbrechen|Cancel|Annuler|Отмена
OK|OK|OK|ОК
Suchen…|Search…|Rechercher…|Поиск…
Keine Treffer|No matches|Aucun résultat|Ничего не найдено
unbekannter Fehler|unknown error|erreur inconnue|неизвестная ошибка
Spielordner nicht gefunden.|Game folder not found.|Dossier du jeu introuvable.|Папка игры не найдена.
Benutzerordner nicht gefunden|User folder not found|Dossier utilisateur introuvable|Папка пользователя не найдена
Benutzerordner nicht gefunden.|User folder not found.|Dossier utilisateur introuvable.|Папка пользователя не найдена.
Das Spiel läuft bereits.|The game is already running.|Le jeu est déjà lancé.|Игра уже запущена.
unbekannter Befehl|unknown command|commande inconnue|неизвестная команда
unbekannte Aktion|unknown action|action inconnue|неизвестное действие

// launch overlay
Wird geladen|Loading|Chargement|Загрузка
Spiel starten|Start game|Lancer le jeu|Запуск игры
Engine & Mods|Engine & mods|Moteur et mods|Движок и моды
Karte laden|Load map|Charger la carte|Загрузка карты
Bereit|Ready|Prêt|Готово
Hauptmenü|Main menu|Menu principal|Главное меню
Karriere laden|Load career|Charger la carrière|Загрузка карьеры
Session öffnen|Open session|Ouvrir la session|Открытие сессии
Code teilen|Share code|Partager le code|Поделиться кодом
Session beitreten|Join session|Rejoindre la session|Подключение к сессии
BeamMP starten|Start BeamMP|Lancer BeamMP|Запуск BeamMP
Verbinden & Mods|Connect & mods|Connexion et mods|Подключение и моды
Zurück zum Launcher|Back to the launcher|Retour au lanceur|Назад в лаунчер
Zum Spiel wechseln|Switch to the game|Passer au jeu|Перейти в игру
Starte BeamMP-Launcher …|Starting the BeamMP launcher …|Démarrage du lanceur BeamMP …|Запуск лаунчера BeamMP …
Starte BeamNG.drive …|Starting BeamNG.drive …|Démarrage de BeamNG.drive …|Запуск BeamNG.drive …
Spiel startet – BeamMP wird verbunden …|Game is starting – connecting BeamMP …|Le jeu démarre – connexion à BeamMP …|Игра запускается – подключение BeamMP …
Spiel startet …|Game is starting …|Le jeu démarre …|Игра запускается …
Engine, Mods und Fahrzeugdaten werden initialisiert …|Initialising engine, mods and vehicle data …|Initialisation du moteur, des mods et des véhicules …|Инициализация движка, модов и данных машин …
Spielfenster ist da – die Karte wird geladen …|Game window is up – loading the map …|La fenêtre du jeu est là – chargement de la carte …|Окно игры открыто – загружается карта …
Spielfenster ist da – das Karriereprofil wird geladen …|Game window is up – loading the career profile …|La fenêtre du jeu est là – chargement du profil de carrière …|Окно игры открыто – загружается профиль карьеры …
Karte wird geladen, danach öffnet der Launcher die Session …|Loading the map, then the launcher opens the session …|Chargement de la carte, puis le lanceur ouvre la session …|Загружается карта, затем лаунчер откроет сессию …
Spiel läuft – trete der Session bei …|Game is running – joining the session …|Le jeu tourne – connexion à la session …|Игра запущена – подключение к сессии …
Spiel läuft – verbinde automatisch mit dem Server …|Game is running – connecting to the server automatically …|Le jeu tourne – connexion automatique au serveur …|Игра запущена – автоматическое подключение к серверу …
Spiel läuft – Server im BeamMP-Menü auswählen (Adresse ist kopiert).|Game is running – pick the server in the BeamMP menu (address is copied).|Le jeu tourne – choisis le serveur dans le menu BeamMP (adresse copiée).|Игра запущена – выберите сервер в меню BeamMP (адрес скопирован).
Spiel wurde beendet.|The game has ended.|Le jeu s’est fermé.|Игра завершена.
Start fehlgeschlagen|Start failed|Échec du lancement|Не удалось запустить
Server-Start fehlgeschlagen|Server start failed|Échec du démarrage du serveur|Не удалось запустить сервер
Server startet …|Server is starting …|Le serveur démarre …|Сервер запускается …
Beitreten fehlgeschlagen.|Joining failed.|Échec de la connexion.|Не удалось подключиться.
Kein Spielfenster erkannt. Falls das Spiel läuft, ist alles gut – sonst Log prüfen.|No game window detected. If the game is running, all is well – otherwise check the log.|Aucune fenêtre de jeu détectée. Si le jeu tourne, tout va bien – sinon, vérifie le journal.|Окно игры не обнаружено. Если игра запущена, всё в порядке – иначе проверьте журнал.
Session ist offen – gib den Code an deinen Freund weiter.|Session is open – pass the code on to your friend.|La session est ouverte – donne le code à ton ami.|Сессия открыта – передайте код другу.
LAN-Code · nur im selben Netzwerk|LAN code · same network only|Code LAN · même réseau uniquement|LAN-код · только в той же сети
Einladungscode für deinen Freund|Invite code for your friend|Code d’invitation pour ton ami|Код приглашения для друга
Viel Spaß! Der Launcher bleibt im Hintergrund geöffnet.|Have fun! The launcher stays open in the background.|Amuse-toi bien ! Le lanceur reste ouvert en arrière-plan.|Удачи! Лаунчер остаётся открытым в фоне.
Viel Spaß! Der Launcher wartet minimiert, bis du das Spiel beendest.|Have fun! The launcher waits minimised until you quit the game.|Amuse-toi bien ! Le lanceur attend réduit jusqu’à ce que tu quittes le jeu.|Удачи! Лаунчер ждёт в свёрнутом виде, пока вы не закроете игру.

// first-start tour
Fahrzeug, Wetter und Karte wählen – dann „Fahrt starten“.|Pick a vehicle, weather and map – then “Start drive”.|Choisis véhicule, météo et carte – puis « Démarrer ».|Выберите машину, погоду и карту – затем «Поехали».
Eigenen Server mit Freunden hosten oder der BeamMP-Serverliste beitreten.|Host your own server with friends or join the BeamMP server list.|Héberge ton serveur avec des amis ou rejoins la liste de serveurs BeamMP.|Создайте свой сервер с друзьями или подключитесь к серверу BeamMP.
Allein mit deinem Profil oder zusammen mit Freunden.|Alone with your profile or together with friends.|Seul avec ton profil ou avec des amis.|В одиночку со своим профилем или вместе с друзьями.
Mods verwalten, online suchen und mit einem Klick alle an- oder ausschalten.|Manage mods, search online and switch them all on or off with one click.|Gère tes mods, cherche en ligne et active ou désactive tout en un clic.|Управляйте модами, ищите онлайн и включайте или выключайте все одним щелчком.
Grafik, Audio, Steuerung – und unter „Launcher“ HUD-Größe, Farbe und Updates.|Graphics, audio, controls – and under “Launcher” HUD size, colour and updates.|Graphismes, audio, commandes – et sous « Lanceur » taille de l’interface, couleur et mises à jour.|Графика, звук, управление – а в разделе «Лаунчер» размер интерфейса, цвет и обновления.
Spielstatus|Game status|État du jeu|Статус игры
Zeigt, ob BeamNG.drive bereit ist oder läuft. Im Spiel öffnet Esc das Varnix-Pausemenü.|Shows whether BeamNG.drive is ready or running. In the game, Esc opens the Varnix pause menu.|Indique si BeamNG.drive est prêt ou lancé. En jeu, Échap ouvre le menu pause Varnix.|Показывает, готова ли BeamNG.drive или запущена. В игре Esc открывает меню паузы Varnix.
Unterstützen|Support us|Nous soutenir|Поддержать
Patreon, PayPal und unser Discord.|Patreon, PayPal and our Discord.|Patreon, PayPal et notre Discord.|Patreon, PayPal и наш Discord.
Schließt den Launcher komplett.|Closes the launcher completely.|Ferme complètement le lanceur.|Полностью закрывает лаунчер.
Weiter|Next|Suivant|Далее
Fertig|Done|Terminé|Готово
Überspringen|Skip|Passer|Пропустить

// career choice
Allein spielen oder mit Freunden?|Play alone or with friends?|Jouer seul ou avec des amis ?|Играть одному или с друзьями?

// pages still in the works
Bald verfügbar|Coming soon|Bientôt disponible|Скоро
Dieser Bereich ist in Arbeit|This section is in the works|Cette section est en préparation|Этот раздел в разработке
Hier verwaltest du bald deine Mods, suchst im offiziellen Mod-Repository und installierst neue Mods per Datei oder Link.|Soon you will manage your mods here, browse the official mod repository and install new mods from a file or a link.|Bientôt, tu géreras ici tes mods, parcourras le dépôt officiel et installeras de nouveaux mods par fichier ou lien.|Скоро здесь можно будет управлять модами, искать в официальном репозитории и устанавливать моды из файла или по ссылке.
Installierte Mods an- und ausschalten|Switch installed mods on and off|Activer et désactiver les mods installés|Включать и выключать установленные моды
Im Mod-Repository stöbern|Browse the mod repository|Parcourir le dépôt de mods|Просматривать репозиторий модов
Mods per Datei oder Link installieren|Install mods from a file or a link|Installer des mods par fichier ou lien|Устанавливать моды из файла или по ссылке
Grafik, Anzeige, Fahren, Kamera, Audio und Gameplay des Spiels – und die Einstellungen des Launchers – bekommen hier bald ihren Platz.|The game’s graphics, display, driving, camera, audio and gameplay – and the launcher’s own settings – will soon live here.|Graphismes, affichage, conduite, caméra, audio et gameplay du jeu – et les réglages du lanceur – arrivent bientôt ici.|Графика, экран, вождение, камера, звук и геймплей игры – а также настройки лаунчера – скоро появятся здесь.
Grafik und Anzeige inklusive Upscaling|Graphics and display including upscaling|Graphismes et affichage, upscaling compris|Графика и экран, включая апскейлинг
Audio und Gameplay|Audio and gameplay|Audio et gameplay|Звук и геймплей
Farbe, HUD-Größe und Sprache des Launchers|The launcher’s colour, HUD size and language|Couleur, taille de l’interface et langue du lanceur|Цвет, размер интерфейса и язык лаунчера
Lenkräder, Gamepads und Tastatur: Belegungen ansehen, Lenkwinkel und Force-Feedback einstellen.|Wheels, gamepads and keyboard: view bindings, set steering angle and force feedback.|Volants, manettes et clavier : voir les assignations, régler l’angle de braquage et le retour de force.|Рули, геймпады и клавиатура: просмотр назначений, настройка угла поворота и отдачи.
Lenkwinkel und Force-Feedback|Steering angle and force feedback|Angle de braquage et retour de force|Угол поворота и отдача
Belegungen aller Geräte|Bindings of every device|Assignations de tous les périphériques|Назначения всех устройств
Gamepads und Joysticks|Gamepads and joysticks|Manettes et joysticks|Геймпады и джойстики
Spielordner, Benutzerordner und BeamMP-Launcher festlegen, Daten neu einlesen und ein Diagnosepaket erstellen.|Set the game folder, user folder and BeamMP launcher, rescan the data and create a diagnostics package.|Définir le dossier du jeu, le dossier utilisateur et le lanceur BeamMP, relire les données et créer un paquet de diagnostic.|Укажите папку игры, папку пользователя и лаунчер BeamMP, пересканируйте данные и создайте диагностический пакет.
Spiel- und Benutzerordner|Game and user folder|Dossier du jeu et dossier utilisateur|Папка игры и пользователя
Spieldaten neu einlesen|Rescan game data|Relire les données du jeu|Пересканировать данные игры
Erkannte Ordner|Detected folders|Dossiers détectés|Найденные папки
Spielordner|Game folder|Dossier du jeu|Папка игры
Benutzerordner|User folder|Dossier utilisateur|Папка пользователя
BeamMP-Launcher|BeamMP launcher|Lanceur BeamMP|Лаунчер BeamMP
Cache|Cache|Cache|Кэш
nicht gefunden|not found|introuvable|не найдено
Spielstart|Game start|Lancement du jeu|Запуск игры
nativ|native|natif|нативно
über Steam (Proton)|through Steam (Proton)|via Steam (Proton)|через Steam (Proton)
Steam konnte das Spiel nicht starten (Status #). Bitte Steam starten und den Start wiederholen.|Steam could not start the game (status #). Please start Steam and try again.|Steam n'a pas pu lancer le jeu (statut #). Lancez Steam et réessayez.|Steam не смог запустить игру (статус #). Запустите Steam и повторите попытку.
Steam wurde nicht gefunden. Das Spiel ist für Proton installiert und startet nur über Steam: bitte Steam installieren, zuerst starten und den Start dann wiederholen.|Steam was not found. The game is installed for Proton and only starts through Steam: please install Steam, start it first and then try again.|Steam est introuvable. Le jeu est installé pour Proton et ne démarre que via Steam : installez Steam, lancez-le d'abord, puis réessayez.|Steam не найден. Игра установлена для Proton и запускается только через Steam: установите Steam, сначала запустите его и повторите попытку.
Diagnosepaket für den Support|Diagnostics package for support|Paquet de diagnostic pour le support|Диагностический пакет для поддержки

// credits
Varnix.drive wird von einer kleinen Gruppe von Fans in ihrer Freizeit gebaut – für alle, die schneller auf der Straße sein wollen als im Menü.|Varnix.drive is built by a small group of fans in their spare time – for everyone who would rather be on the road than in a menu.|Varnix.drive est développé par un petit groupe de fans sur leur temps libre – pour tous ceux qui préfèrent la route aux menus.|Varnix.drive создаётся небольшой группой фанатов в свободное время – для всех, кто хочет быстрее оказаться на дороге, а не в меню.
Website|Website|Site web|Сайт
Updates|Updates|Mises à jour|Обновления
GitHub|GitHub|GitHub|GitHub
Discord|Discord|Discord|Discord
PayPal|PayPal|PayPal|PayPal
Patreon|Patreon|Patreon|Patreon
Danke an|Thanks to|Merci à|Спасибо
Für BeamNG.drive – die Simulation, um die sich hier alles dreht.|For BeamNG.drive – the simulation everything here revolves around.|Pour BeamNG.drive – la simulation autour de laquelle tout tourne ici.|За BeamNG.drive – симулятор, вокруг которого здесь всё вращается.
BeamMP-Team|BeamMP team|L’équipe BeamMP|Команда BeamMP
Für den Multiplayer-Mod, mit dem wir zusammen fahren können.|For the multiplayer mod that lets us drive together.|Pour le mod multijoueur qui nous permet de rouler ensemble.|За мультиплеерный мод, с которым можно ездить вместе.
Für die Karriere mit Freunden.|For the career with friends.|Pour la carrière entre amis.|За карьеру с друзьями.
Schriften Kanit und Overpass|Fonts Kanit and Overpass|Polices Kanit et Overpass|Шрифты Kanit и Overpass
Unter der SIL Open Font License – danke an ihre Gestalterinnen und Gestalter.|Under the SIL Open Font License – thanks to their designers.|Sous licence SIL Open Font License – merci à leurs créatrices et créateurs.|По лицензии SIL Open Font License – спасибо их авторам.
Website öffnen|Open website|Ouvrir le site|Открыть сайт
Varnix.drive ist ein inoffizielles Fanprojekt und steht in keiner Verbindung zu BeamNG GmbH oder BeamMP. BeamNG.drive ist eine Marke der BeamNG GmbH.|Varnix.drive is an unofficial fan project and is not affiliated with BeamNG GmbH or BeamMP. BeamNG.drive is a trademark of BeamNG GmbH.|Varnix.drive est un projet de fans non officiel, sans lien avec BeamNG GmbH ni BeamMP. BeamNG.drive est une marque de BeamNG GmbH.|Varnix.drive – неофициальный фанатский проект, не связанный с BeamNG GmbH или BeamMP. BeamNG.drive – товарный знак BeamNG GmbH.
`;
