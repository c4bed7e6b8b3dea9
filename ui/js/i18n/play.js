// Translations of the play pages: lines "Deutsch|English|Français|Русский";
// "#" stands for a number.
export default `
Freie Fahrt|Free roam|Conduite libre|Свободная езда
Fahrzeug|Vehicle|Véhicule|Транспорт
Tageszeit & Wetter|Time & weather|Heure & météo|Время и погода
Karte & Startpunkt|Map & spawn|Carte & départ|Карта и старт
Letzte Fahrt|Last drive|Dernière course|Последняя поездка
Letzte Fahrt erneut starten|Start the last drive again|Relancer la dernière course|Повторить последнюю поездку
Noch keine letzte Fahrt|No last drive yet|Pas encore de dernière course|Последней поездки ещё нет
Fahrt starten|Start driving|Lancer la course|Поехали
Der Spielordner von BeamNG.drive ist nicht festgelegt.|The BeamNG.drive game folder is not set.|Le dossier de BeamNG.drive n'est pas défini.|Папка игры BeamNG.drive не задана.
Keine Inhalte gefunden|No content found|Aucun contenu trouvé|Контент не найден
Es wurden keine Karten und Fahrzeuge gefunden.|No maps and no vehicles were found.|Aucune carte ni aucun véhicule trouvé.|Карты и транспорт не найдены.
Einstellungen nicht gespeichert|Settings not saved|Paramètres non enregistrés|Настройки не сохранены
Fahrzeug suchen|Search vehicles|Rechercher un véhicule|Поиск транспорта
Autos & Trucks|Cars & trucks|Voitures & camions|Легковые и грузовики
Anhänger|Trailers|Remorques|Прицепы
Sonstiges|Other|Autres|Прочее
Mod|Mod|Mod|Мод
Alle|All|Tous|Все
Alle Marken|All brands|Toutes les marques|Все марки
# Fahrzeuge|# vehicles|# véhicules|Транспорт: #
# Varianten|# variants|# variantes|Вариантов: #
Keine Fahrzeuge für diese Auswahl.|No vehicles match this selection.|Aucun véhicule pour cette sélection.|Нет транспорта для этого выбора.
Keine Fahrzeuge gefunden.|No vehicles found.|Aucun véhicule trouvé.|Транспорт не найден.
Kein Fahrzeug gewählt.|No vehicle chosen.|Aucun véhicule choisi.|Транспорт не выбран.
Konfiguration|Configuration|Configuration|Конфигурация
Leistung|Power|Puissance|Мощность
Drehmoment|Torque|Couple|Крутящий момент
Gewicht|Weight|Poids|Масса
Höchstgeschwindigkeit|Top speed|Vitesse max.|Макс. скорость
0–100 km/h|0–100 km/h|0–100 km/h|0–100 км/ч
Antrieb|Drivetrain|Transmission|Привод
Getriebe|Gearbox|Boîte de vitesses|Коробка передач
Kraftstoff|Fuel|Carburant|Топливо
Baujahr|Year|Année|Год выпуска
Wert|Value|Valeur|Стоимость
# PS|# hp|# ch|# л.с.
# Nm|# Nm|# Nm|# Н·м
# kg|# kg|# kg|# кг
# km/h|# km/h|# km/h|# км/ч
# s|# s|# s|# с
# $|$#|# $|# $
#–#|#–#|#–#|#–#
Tageszeit|Time of day|Heure|Время суток
Wie Karte|Map default|Comme la carte|Как на карте
Karte|Map|Carte|Карта
Morgen|Morning|Matin|Утро
Mittag|Noon|Midi|Полдень
Nachmittag|Afternoon|Après-midi|День
Abend|Evening|Soir|Вечер
Nacht|Night|Nuit|Ночь
#:# Uhr|#:#|#h#|#:#
Tageszeit der Karte|Map's time of day|Heure de la carte|Время карты
Uhrzeit|Time|Heure|Время
Zeitablauf|Time flow|Écoulement du temps|Ход времени
Zeit läuft|Time runs|Le temps passe|Время идёт
Zeit steht|Time stands still|Temps figé|Время стоит
Zeitraffer|Time lapse|Accéléré|Ускорение времени
×#|×#|×#|×#
Wetter|Weather|Météo|Погода
Klar|Clear|Dégagé|Ясно
Bewölkt|Cloudy|Nuageux|Облачно
Bedeckt|Overcast|Couvert|Пасмурно
Regen|Rain|Pluie|Дождь
Gewitter|Thunderstorm|Orage|Гроза
Nebel|Fog|Brouillard|Туман
Schnee|Snow|Neige|Снег
Eigenes Wetter|Custom weather|Météo personnalisée|Своя погода
Wetter der Karte|Map's weather|Météo de la carte|Погода карты
Wolkendichte|Cloud cover|Couverture nuageuse|Облачность
Wind|Wind|Vent|Ветер
Himmelshelligkeit|Sky brightness|Luminosité du ciel|Яркость неба
Temperatur|Temperature|Température|Температура
Durchschnitt|Average|Moyenne|Средняя
Tagestief|Daily low|Minimum|Минимум
Tageshoch|Daily high|Maximum|Максимум
Schwerkraft|Gravity|Gravité|Гравитация
Erde|Earth|Terre|Земля
Mond|Moon|Lune|Луна
Mars|Mars|Mars|Марс
Jupiter|Jupiter|Jupiter|Юпитер
# m/s²|# m/s²|# m/s²|# м/с²
# %|# %|# %|# %
# °C|# °C|# °C|# °C
Auf Kartenwert zurücksetzen|Reset to the map's value|Revenir à la valeur de la carte|Сбросить к значению карты
Karte suchen|Search maps|Rechercher une carte|Поиск карты
# Karten|# maps|# cartes|Карт: #
# Startpunkte|# spawn points|# points de départ|Точек старта: #
Keine Karte passt zur Suche.|No map matches the search.|Aucune carte ne correspond.|Нет карт по запросу.
Keine Karten gefunden.|No maps found.|Aucune carte trouvée.|Карты не найдены.
Keine Karte gewählt.|No map chosen.|Aucune carte choisie.|Карта не выбрана.
Karte wird gelesen …|Reading the map …|Lecture de la carte …|Чтение карты …
Minimap nicht verfügbar|Minimap not available|Minicarte indisponible|Миникарта недоступна
Für diese Karte gibt es keine Straßendaten.|There is no road data for this map.|Aucune donnée routière pour cette carte.|Для этой карты нет данных о дорогах.
Startpunkt|Spawn point|Point de départ|Точка старта
Standard der Karte|Map default|Départ par défaut|По умолчанию
# × # m|# × # m|# × # m|# × # м
Hineinzoomen|Zoom in|Zoom avant|Приблизить
Herauszoomen|Zoom out|Zoom arrière|Отдалить
Ganze Karte|Whole map|Carte entière|Вся карта
BeamMP|BeamMP|BeamMP|BeamMP
Mit Freunden|With friends|Entre amis|С друзьями
Serverliste|Server list|Liste des serveurs|Список серверов
Server, Karte, Spieler suchen|Search servers, maps, players|Rechercher serveurs, cartes, joueurs|Поиск серверов, карт, игроков
Alle Karten|All maps|Toutes les cartes|Все карты
Alle Regionen|All regions|Toutes les régions|Все регионы
Favoriten|Favourites|Favoris|Избранное
Offiziell|Official|Officiel|Официальные
Featured|Featured|En vedette|Рекомендуемые
Partner|Partner|Partenaire|Партнёры
Leere ausblenden|Hide empty|Masquer les vides|Скрыть пустые
Volle ausblenden|Hide full|Masquer les pleins|Скрыть полные
Ohne Mods|Without mods|Sans mods|Без модов
Ohne Passwort|Without password|Sans mot de passe|Без пароля
Server|Server|Serveur|Сервер
Spieler|Players|Joueurs|Игроки
Region|Region|Région|Регион
Passwort|Password|Mot de passe|Пароль
# Mods|# mods|# mods|Модов: #
… und # weitere|… and # more|… et # de plus|… и ещё #
Suche verfeinern.|Refine the search.|Affinez la recherche.|Уточните поиск.
# von # Servern|# of # servers|# sur # serveurs|# из # серверов
Liste von #:#|List from #:#|Liste de #:#|Список от #:#
Backend nicht erreichbar|Backend not reachable|Serveur BeamMP injoignable|Сервер BeamMP недоступен
Adresse kopiert|Address copied|Adresse copiée|Адрес скопирован
im BeamMP-Menü den Server wählen.|choose the server in the BeamMP menu.|choisissez le serveur dans le menu BeamMP.|выберите сервер в меню BeamMP.
Serverliste wird geladen …|Loading the server list …|Chargement de la liste …|Загрузка списка серверов …
Serverliste nicht verfügbar|Server list not available|Liste des serveurs indisponible|Список серверов недоступен
Serverliste nicht geladen|Server list not loaded|Liste des serveurs non chargée|Список серверов не загружен
Keine Server gefunden.|No servers found.|Aucun serveur trouvé.|Серверы не найдены.
Kein Server passt zu den Filtern.|No server matches the filters.|Aucun serveur ne correspond aux filtres.|Нет серверов по фильтрам.
Server wählen, um Details zu sehen.|Choose a server to see its details.|Choisissez un serveur pour voir les détails.|Выберите сервер, чтобы увидеть детали.
Keine|None|Aucun|Нет
Version|Version|Version|Версия
Besitzer|Owner|Propriétaire|Владелец
Adresse|Address|Adresse|Адрес
Beitreten|Join|Rejoindre|Подключиться
Verbinde …|Connecting …|Connexion …|Подключение …
Favorit|Favourite|Favori|В избранном
Zu Favoriten|Add to favourites|Ajouter aux favoris|В избранное
Aus Favoriten entfernen|Remove from favourites|Retirer des favoris|Убрать из избранного
Mods vom Server laden?|Download the server's mods?|Télécharger les mods du serveur ?|Загрузить моды сервера?
Der Server nutzt # Mods (# KB). Sie werden beim Beitreten heruntergeladen.|The server uses # mods (# KB). They are downloaded when you join.|Le serveur utilise # mods (# Ko). Ils seront téléchargés en rejoignant.|Сервер использует модов: # (# КБ). Они загрузятся при подключении.
Der Server nutzt # Mods (# MB). Sie werden beim Beitreten heruntergeladen.|The server uses # mods (# MB). They are downloaded when you join.|Le serveur utilise # mods (# Mo). Ils seront téléchargés en rejoignant.|Сервер использует модов: # (# МБ). Они загрузятся при подключении.
Der Server nutzt # Mods (# GB). Sie werden beim Beitreten heruntergeladen.|The server uses # mods (# GB). They are downloaded when you join.|Le serveur utilise # mods (# Go). Ils seront téléchargés en rejoignant.|Сервер использует модов: # (# ГБ). Они загрузятся при подключении.
Multiplayer · BeamMP|Multiplayer · BeamMP|Multijoueur · BeamMP|Мультиплеер · BeamMP
#/# Spieler|#/# players|#/# joueurs|#/# игроков
# Spieler|# players|# joueurs|Игроков: #
BeamMP ist nicht installiert|BeamMP is not installed|BeamMP n'est pas installé|BeamMP не установлен
Für die Serverliste wird der BeamMP-Client gebraucht.|The server list needs the BeamMP client.|La liste des serveurs nécessite le client BeamMP.|Для списка серверов нужен клиент BeamMP.
Installieren|Install|Installer|Установить
BeamMP-Seite öffnen|Open the BeamMP site|Ouvrir le site BeamMP|Открыть сайт BeamMP
Installer gestartet|Installer started|Installateur lancé|Установщик запущен
bitte die Installation abschließen. Die Liste wird danach automatisch freigegeben.|please finish the installation. The list unlocks by itself afterwards.|veuillez terminer l'installation. La liste sera ensuite débloquée automatiquement.|завершите установку. После этого список откроется автоматически.
BeamMP ist installiert|BeamMP is installed|BeamMP est installé|BeamMP установлен
Server hosten|Host a server|Héberger un serveur|Создать сервер
Karriere-Server hosten|Host a career server|Héberger un serveur carrière|Создать сервер карьеры
Eigener BeamMP-Server – Freunde treten mit deinem Code bei.|Your own BeamMP server – friends join with your code.|Ton propre serveur BeamMP – tes amis rejoignent avec ton code.|Свой сервер BeamMP – друзья подключаются по твоему коду.
Eigene CareerMP-Session für deine Freunde.|Your own CareerMP session for your friends.|Ta propre session CareerMP pour tes amis.|Своя сессия CareerMP для друзей.
Mit Code beitreten|Join with a code|Rejoindre avec un code|Подключиться по коду
Code deines Freundes eingeben – oder IP:Port.|Enter your friend's code – or IP:port.|Saisis le code de ton ami – ou IP:port.|Введи код друга – или IP:порт.
Code|Code|Code|Код
Fahrzeug wie beim Hosten gewählt.|Vehicle as chosen for hosting.|Véhicule choisi pour l'hébergement.|Транспорт как при создании сервера.
Gestoppt|Stopped|Arrêté|Остановлен
Wird heruntergeladen|Downloading|Téléchargement|Загрузка
Startet|Starting|Démarrage|Запуск
Läuft|Running|En cours|Работает
Fehler|Error|Erreur|Ошибка
Es läuft bereits ein Karriere-Server|A career server is already running|Un serveur carrière tourne déjà|Сервер карьеры уже запущен
Es läuft bereits ein Server|A server is already running|Un serveur tourne déjà|Сервер уже запущен
Anderen Server stoppen|Stop the other server|Arrêter l'autre serveur|Остановить другой сервер
Einladungscode|Invite code|Code d'invitation|Код приглашения
Server läuft|Server running|Serveur en marche|Сервер работает
Server läuft ·|Server running ·|Serveur en marche ·|Сервер работает ·
# verbunden|# connected|# connectés|Подключено: #
UPnP aktiv|UPnP active|UPnP actif|UPnP активен
UPnP nicht möglich|UPnP not possible|UPnP impossible|UPnP невозможен
Port # ggf. im Router weiterleiten.|Forward port # in your router if needed.|Redirige le port # dans ton routeur si besoin.|При необходимости перенаправь порт # в роутере.
LAN-Code|LAN code|Code LAN|LAN-код
Spieler wurden wegen des Schlüssels abgewiesen. Trage unter „Erweitert“ einen eigenen AuthKey ein und starte neu.|Players were turned away because of the key. Enter your own AuthKey under "Advanced" and restart.|Des joueurs ont été refusés à cause de la clé. Saisis ta propre AuthKey sous « Avancé » et redémarre.|Игроков отклонили из-за ключа. Введи свой AuthKey в разделе «Дополнительно» и перезапусти.
Maximale Spieler|Maximum players|Joueurs max.|Макс. игроков
Erweitert|Advanced|Avancé|Дополнительно
Eigener AuthKey|Own AuthKey|AuthKey personnelle|Свой AuthKey
BeamMP AuthKey (optional)|BeamMP AuthKey (optional)|AuthKey BeamMP (facultative)|BeamMP AuthKey (необязательно)
gespeichert|saved|enregistrée|сохранён
Key erstellen|Create a key|Créer une clé|Создать ключ
Server-Ordner öffnen|Open the server folder|Ouvrir le dossier du serveur|Открыть папку сервера
Selbst beitreten|Join yourself|Rejoindre soi-même|Подключиться самому
Server stoppen|Stop server|Arrêter le serveur|Остановить сервер
Server starten|Start server|Démarrer le serveur|Запустить сервер
Server-Log|Server log|Journal du serveur|Журнал сервера
Server läuft – Code kopiert|Server running – code copied|Serveur en marche – code copié|Сервер работает – код скопирован
Eigener Server|Own server|Propre serveur|Свой сервер
Karriere · Eigener Server|Career · Own server|Carrière · Propre serveur|Карьера · Свой сервер
Karriere · Mit Freunden|Career · With friends|Carrière · Entre amis|Карьера · С друзьями
Spiel mit Freunden|Game with friends|Partie entre amis|Игра с друзьями
Karriere mit Freunden|Career with friends|Carrière entre amis|Карьера с друзьями
Mein Server|My server|Mon serveur|Мой сервер
Freund|Friend|Ami|Друг
Verbinde mit|Connecting to|Connexion à|Подключение к
Dein Karriereprofil, direkt ins Spiel.|Your career profile, straight into the game.|Ton profil de carrière, directement en jeu.|Твой профиль карьеры – сразу в игру.
Eigener CareerMP-Server mit Freunden.|Your own CareerMP server with friends.|Ton propre serveur CareerMP entre amis.|Свой сервер CareerMP с друзьями.
BeamNG Karriere|BeamNG career|Carrière BeamNG|Карьера BeamNG
Profile|Profiles|Profils|Профили
Wähle dein Karriereprofil.|Choose your career profile.|Choisis ton profil de carrière.|Выбери профиль карьеры.
Neues Profil|New profile|Nouveau profil|Новый профиль
Anlegen|Create|Créer|Создать
Profile werden geladen …|Loading profiles …|Chargement des profils …|Загрузка профилей …
Noch keine Profile – lege eines an.|No profiles yet – create one.|Pas encore de profil – crée-en un.|Профилей пока нет – создай новый.
Profile nicht verfügbar|Profiles not available|Profils indisponibles|Профили недоступны
Profile konnten nicht geladen werden|Profiles could not be loaded|Impossible de charger les profils|Не удалось загрузить профили
noch nie gespielt|never played|jamais joué|ещё не играли
# Spielstände|# saves|# sauvegardes|Сохранений: #
Kein Profil gewählt|No profile chosen|Aucun profil choisi|Профиль не выбран
Das Spiel lädt dein Profil direkt – ohne Umweg über das Hauptmenü.|The game loads your profile directly – no detour through the main menu.|Le jeu charge ton profil directement – sans passer par le menu principal.|Игра сразу загрузит твой профиль – без главного меню.
Karriere starten|Start career|Lancer la carrière|Начать карьеру
Ungültiger Name.|Invalid name.|Nom invalide.|Недопустимое имя.
Dieses Profil gibt es schon.|This profile already exists.|Ce profil existe déjà.|Такой профиль уже есть.
West Coast, USA|West Coast, USA|West Coast, USA|West Coast, USA
ungültige Antwort vom BeamMP Backend|invalid answer from the BeamMP backend|réponse invalide du backend BeamMP|неверный ответ бэкенда BeamMP
Das Spiel wird bereits gestartet.|The game is already being started.|Le jeu est déjà en cours de lancement.|Игра уже запускается.
Koop-Session|Co-op session|Session coop|Кооп-сессия
Öffne eine Session im Spiel oder tritt der eines Freundes mit seinem Code bei.|Open a session in the game or join a friend's with their code.|Ouvre une session dans le jeu ou rejoins celle d'un ami avec son code.|Открой сессию в игре или присоединись к сессии друга по его коду.
Im Profil|In the profile|Dans le profil|В профиле
Online|Online|En ligne|Онлайн
Host im Profil|Host in the profile|Héberger dans le profil|Хост в профиле
Host ohne Karriereprofil|Host without a career profile|Héberger sans profil de carrière|Хост без профиля карьеры
Session hosten|Host session|Héberger la session|Открыть сессию
Server wird vorbereitet …|Preparing the server …|Préparation du serveur …|Подготовка сервера …
BeamMP-Server wird heruntergeladen …|Downloading the BeamMP server …|Téléchargement du serveur BeamMP …|Загрузка сервера BeamMP …
BeamMP-Server startet …|BeamMP server is starting …|Démarrage du serveur BeamMP …|Сервер BeamMP запускается …
Router wird eingerichtet (UPnP) …|Setting up the router (UPnP) …|Configuration du routeur (UPnP) …|Настройка роутера (UPnP) …
Server gestoppt|Server stopped|Serveur arrêté|Сервер остановлен
Der Server meldet sich nicht (Zeitüberschreitung).|The server does not respond (timeout).|Le serveur ne répond pas (délai dépassé).|Сервер не отвечает (тайм-аут).
CareerMP wird heruntergeladen …|Downloading CareerMP …|Téléchargement de CareerMP …|Загрузка CareerMP …
CareerMP konnte nicht geladen werden|CareerMP could not be loaded|Impossible de charger CareerMP|Не удалось загрузить CareerMP
BeamMP-Server konnte nicht geladen werden|The BeamMP server could not be loaded|Impossible de charger le serveur BeamMP|Не удалось загрузить сервер BeamMP
BeamMP-Server startet nicht|The BeamMP server does not start|Le serveur BeamMP ne démarre pas|Сервер BeamMP не запускается
Download fehlgeschlagen (HTTP #)|Download failed (HTTP #)|Échec du téléchargement (HTTP #)|Ошибка загрузки (HTTP #)
Übertragung abgebrochen|Transfer aborted|Transfert interrompu|Передача прервана
Antwort zu groß|Answer too large|Réponse trop volumineuse|Слишком большой ответ
Das CareerMP-Archiv enthält kein|The CareerMP archive contains no|L'archive CareerMP ne contient pas de|В архиве CareerMP нет
Der Server wurde beendet.|The server has ended.|Le serveur s'est arrêté.|Сервер завершил работу.
kein UPnP-Router gefunden|no UPnP router found|aucun routeur UPnP trouvé|UPnP-роутер не найден
kein WAN-Dienst|no WAN service|aucun service WAN|нет службы WAN
Router-Adresse übergangen|Router address skipped|Adresse du routeur ignorée|Адрес роутера пропущен
ist keine IP-Adresse des Routers|is not an IP address of the router|n'est pas une adresse IP du routeur|не является IP-адресом роутера
ist nicht der Absender|is not the sender|n'est pas l'expéditeur|не совпадает с отправителем
ist eine Loopback-Adresse|is a loopback address|est une adresse de bouclage|является адресом loopback
Port # ist der des Launchers|Port # is the launcher's own|Le port # est celui du launcher|Порт # занят лаунчером
ungültige Adresse|invalid address|adresse invalide|недопустимый адрес
keine http-Adresse|not an http address|pas une adresse http|не http-адрес
Router antwortet mit #|Router answers with #|Le routeur répond #|Роутер отвечает #
Dein Router hat keine öffentliche IP (Doppel-NAT / CGNAT)|Your router has no public IP (double NAT / CGNAT)|Ton routeur n'a pas d'IP publique (double NAT / CGNAT)|У твоего роутера нет публичного IP (двойной NAT / CGNAT)
Freunde über das Internet kommen evtl. nicht rein.|Friends may not get in over the internet.|Tes amis ne pourront peut-être pas entrer via Internet.|Друзья из интернета, возможно, не смогут подключиться.
BeamMP ist nicht installiert.|BeamMP is not installed.|BeamMP n'est pas installé.|BeamMP не установлен.
`;
