// Translations of the in-game pause and loading pages: lines
// "Deutsch|English|Français|Русский"; "#" stands for a number.
export default `
Pause|Pause|Pause|Пауза
Pausenmenü|Pause menu|Menu pause|Меню паузы
Zurück|Back|Retour|Назад
Weiterfahren|Resume|Reprendre|Продолжить
Fahrzeug reparieren|Repair vehicle|Réparer le véhicule|Починить транспорт
Zurücksetzen|Reset|Réinitialiser|Сбросить
Auf die Straße|Back on the road|Retour sur la route|Вернуться на дорогу
Fahrzeug wechseln|Change vehicle|Changer de véhicule|Сменить транспорт
Fahrzeug-Tuning|Vehicle tuning|Réglages du véhicule|Тюнинг транспорта
Wetter & Zeit|Weather & time|Météo & heure|Погода и время
Verkehr|Traffic|Trafic|Трафик
Zeitlupe|Slow motion|Ralenti|Замедление
Geteilter Bildschirm|Split screen|Écran partagé|Разделённый экран
Einstellungen|Settings|Paramètres|Настройки
Karte|Map|Carte|Карта
Fotomodus|Photo mode|Mode photo|Фоторежим
Wiederholung|Replay|Ralenti de course|Повтор
HUD-Apps|HUD apps|Applis HUD|Приложения HUD
Radialmenü|Radial menu|Menu radial|Радиальное меню
Website|Website|Site web|Сайт
Zum Launcher|To the launcher|Vers le lanceur|В лаунчер
Spiel beenden|Quit game|Quitter le jeu|Выйти из игры
Wirklich beenden?|Really quit?|Vraiment quitter ?|Точно выйти?
Fahrzeug suchen|Search vehicles|Rechercher un véhicule|Поиск транспорта
Autos|Cars|Voitures|Автомобили
Mods|Mods|Mods|Моды
Alle|All|Tous|Все
Mod|Mod|Mod|Мод
Keine Fahrzeuge gefunden.|No vehicles found.|Aucun véhicule trouvé.|Транспорт не найден.
Fahren|Drive|Conduire|Ехать
+ Spawnen|+ Spawn|+ Faire apparaître|+ Добавить
Zusätzlich daneben spawnen|Spawn another one next to it|En faire apparaître un de plus à côté|Добавить ещё один рядом
Teile|Parts|Pièces|Детали
Tuning|Tuning|Réglages|Тюнинг
Lackierung|Paint|Peinture|Покраска
Insassen|Occupants|Occupants|Пассажиры
Sonstiges|Other|Autres|Прочее
Konfiguration speichern|Save configuration|Enregistrer la configuration|Сохранить конфигурацию
Spiegel einstellen|Adjust mirrors|Régler les rétroviseurs|Настроить зеркала
Leer|Empty|Vide|Пусто
Ruhig|Quiet|Calme|Спокойно
Stadt|City|Ville|Город
Rushhour|Rush hour|Heure de pointe|Час пик
Verfolgung|Pursuit|Poursuite|Погоня
Fahrzeuge|Vehicles|Véhicules|Транспорт
Polizei|Police|Police|Полиция
Geparkt|Parked|Garés|Припаркованные
Mod-Fahrzeuge|Mod vehicles|Véhicules de mods|Транспорт из модов
Leichte Fahrzeuge|Light vehicles|Véhicules légers|Лёгкий транспорт
Verkehr spawnen|Spawn traffic|Générer le trafic|Создать трафик
Alle entfernen|Remove all|Tout retirer|Убрать всех
Der geteilte Bildschirm läuft.|Split screen is running.|L'écran partagé est actif.|Разделённый экран включён.
Zwei Spieler an einem Bildschirm (nur in der freien Fahrt).|Two players on one screen (free roam only).|Deux joueurs sur un écran (conduite libre uniquement).|Два игрока на одном экране (только свободная езда).
Einrichten|Set up|Configurer|Настроить
Beenden|End|Terminer|Завершить
HUD|HUD|HUD|HUD
HUD anzeigen|Show HUD|Afficher le HUD|Показывать HUD
Einheiten|Units|Unités|Единицы
Metrisch|Metric|Métrique|Метрические
Imperial|Imperial|Impériales|Имперские
Navigationspfeile|Navigation arrows|Flèches de navigation|Стрелки навигации
Missionsmarker|Mission markers|Marqueurs de mission|Маркеры миссий
Bodenmarkierungen|Ground markers|Marquages au sol|Разметка на земле
Bildschirm|Screen|Écran|Экран
Auflösung|Resolution|Résolution|Разрешение
Übernehmen|Apply|Appliquer|Применить
V-Sync|V-Sync|V-Sync|V-Sync
FPS-Begrenzung|FPS limit|Limite d'IPS|Ограничение FPS
FPS-Grenze|FPS cap|Plafond d'IPS|Предел FPS
FPS im Hintergrund begrenzen|Limit FPS in the background|Limiter les IPS en arrière-plan|Ограничивать FPS в фоне
HDR|HDR|HDR|HDR
Spiel|Game|Jeu|Игра
Intelligentes Zurücksetzen|Smart recovery|Récupération intelligente|Умное восстановление
Bei Instabilität pausieren|Pause on instability|Pause en cas d'instabilité|Пауза при нестабильности
Dynamische Kollision aus|Dynamic collision off|Collision dynamique désactivée|Динамические столкновения выкл.
Verkehr in der freien Fahrt|Traffic in free roam|Trafic en conduite libre|Трафик в свободной езде
Tankstellen|Gas stations|Stations-service|Заправки
Dragrennen|Drag races|Courses de dragster|Драг-рейсинг
Drift-Zonen|Drift zones|Zones de drift|Зоны дрифта
Taxi-Aufträge|Taxi jobs|Courses de taxi|Заказы такси
Getriebe|Gearbox|Boîte de vitesses|Коробка передач
Arcade|Arcade|Arcade|Аркада
Realistisch|Realistic|Réaliste|Реалистично
ABS|ABS|ABS|ABS
ESP|ESC|ESP|ESP
Immer an|Always on|Toujours actif|Всегда вкл.
Aus|Off|Désactivé|Выкл.
Automatische Kupplung|Automatic clutch|Embrayage automatique|Автоматическое сцепление
Automatisches Gas|Automatic throttle|Accélérateur automatique|Автоматический газ
Getriebeschutz|Gearbox protection|Protection de la boîte|Защита коробки
Motor vorgewärmt|Engine pre-heated|Moteur préchauffé|Двигатель прогрет
Bremsen vorgewärmt|Brakes pre-heated|Freins préchauffés|Тормоза прогреты
Steuerung|Controls|Commandes|Управление
Lenkung zentriert sich|Steering centres itself|Direction auto-centrée|Руль центрируется
Lenkung verlangsamen|Slow down steering|Ralentir la direction|Замедлять руление
Lenkwinkel begrenzen|Limit steering angle|Limiter l'angle de braquage|Ограничивать угол руля
Untersteuern verringern|Reduce understeer|Réduire le sous-virage|Уменьшать недостаточную поворачиваемость
Lenkung stabilisieren|Stabilise steering|Stabiliser la direction|Стабилизировать руль
Kamera|Camera|Caméra|Камера
Sichtfeld Fahrer|Driver field of view|Champ de vision conducteur|Поле зрения водителя
Kopfbewegung|Head movement|Mouvement de tête|Движение головы
Vorausblick|Look ahead|Regard anticipé|Взгляд вперёд
Stabiler Horizont|Stable horizon|Horizon stable|Стабильный горизонт
Kamera zentriert sich|Camera centres itself|Caméra auto-centrée|Камера центрируется
Kamerakollision|Camera collision|Collision de la caméra|Столкновения камеры
Crash-Kamera|Crash camera|Caméra de crash|Камера аварий
Audio|Audio|Audio|Звук
Gesamtlautstärke|Master volume|Volume général|Общая громкость
Musik|Music|Musique|Музыка
Oberfläche|Interface|Interface|Интерфейс
Umgebung|Environment|Environnement|Окружение
Motor|Engine|Moteur|Двигатель
Reifen & Boden|Tyres & ground|Pneus & sol|Шины и покрытие
Kollisionen|Collisions|Collisions|Столкновения
Fahrtwind|Wind noise|Bruit du vent|Шум ветра
Grafik|Graphics|Graphismes|Графика
Gesamtqualität|Overall quality|Qualité globale|Общее качество
Texturen|Textures|Textures|Текстуры
Schatten|Shadows|Ombres|Тени
Beleuchtung|Lighting|Éclairage|Освещение
Sehr niedrig|Lowest|Très basse|Минимальное
Niedrig|Low|Basse|Низкое
Mittel|Medium|Moyenne|Среднее
Hoch|High|Haute|Высокое
Ultra|Ultra|Ultra|Ультра
Bewegungsunschärfe|Motion blur|Flou de mouvement|Размытие движения
Tiefenschärfe|Depth of field|Profondeur de champ|Глубина резкости
Umgebungsverdeckung|Ambient occlusion|Occlusion ambiante|Фоновое затенение
Fahrzeugschatten|Vehicle shadows|Ombres des véhicules|Тени транспорта
Grasdichte|Grass density|Densité de l'herbe|Плотность травы
VR|VR|VR|VR
VR einschalten|Switch VR on|Activer la VR|Включить VR
VR ausschalten|Switch VR off|Désactiver la VR|Выключить VR
Ansicht zentrieren|Centre view|Recentrer la vue|Центрировать вид
Sichtfeld der Außenkamera|Chase camera field of view|Champ de vision de la caméra extérieure|Поле зрения внешней камеры
Ruckweise drehen zu Fuß|Snap turning on foot|Rotation par paliers à pied|Поворот рывками пешком
Drehschritt zu Fuß|Turn step on foot|Pas de rotation à pied|Шаг поворота пешком
Krümmung der Oberfläche|Interface curvature|Courbure de l'interface|Изгиб интерфейса
Höhe der Oberfläche|Interface height|Hauteur de l'interface|Высота интерфейса
Verstärkung der Handbewegung|Hand movement gain|Amplification des mouvements de main|Усиление движения рук
Neigung der Hände|Hand tilt|Inclinaison des mains|Наклон рук
Wird geladen|Loading|Chargement|Загрузка
Freie Fahrt|Free roam|Conduite libre|Свободная езда
Multiplayer|Multiplayer|Multijoueur|Мультиплеер
Karriere|Career|Carrière|Карьера
Session|Session|Session|Сессия
Tipp|Tip|Astuce|Совет
Karte wird geladen …|Loading the map …|Chargement de la carte …|Загрузка карты …
Fahrzeug wird gesetzt …|Placing the vehicle …|Placement du véhicule …|Размещение транспорта …
Bereit – gute Fahrt!|Ready – have a good drive!|Prêt – bonne route !|Готово – хорошей поездки!
Karriere wird geladen …|Loading the career …|Chargement de la carrière …|Загрузка карьеры …
Spiel startet …|Game is starting …|Le jeu démarre …|Игра запускается …
Warte auf BeamMP …|Waiting for BeamMP …|En attente de BeamMP …|Ожидание BeamMP …
Verbinde mit dem BeamMP-Launcher …|Connecting to the BeamMP launcher …|Connexion au lanceur BeamMP …|Подключение к лаунчеру BeamMP …
Keine Verbindung zum BeamMP-Launcher.|No connection to the BeamMP launcher.|Pas de connexion au lanceur BeamMP.|Нет связи с лаунчером BeamMP.
Die BeamMP-Mod wurde im Spiel nicht geladen.|The BeamMP mod was not loaded in the game.|Le mod BeamMP n'a pas été chargé dans le jeu.|Мод BeamMP не загружен в игре.
Anmeldung bei BeamMP fehlgeschlagen. Ist das Internet verbunden?|Signing in to BeamMP failed. Is the internet connected?|La connexion à BeamMP a échoué. Internet est-il connecté ?|Не удалось войти в BeamMP. Есть ли интернет?
Verbindung zum Server wurde getrennt.|The connection to the server was lost.|La connexion au serveur a été perdue.|Соединение с сервером потеряно.
Anmeldung bei BeamMP (Gast: {x}) …|Signing in to BeamMP (guest: {x}) …|Connexion à BeamMP (invité : {x}) …|Вход в BeamMP (гость: {x}) …
Verbinde mit {x} …|Connecting to {x} …|Connexion à {x} …|Подключение к {x} …
Beitreten fehlgeschlagen: {x}|Joining failed: {x}|Échec de la connexion : {x}|Не удалось подключиться: {x}
Esc öffnet im Spiel das Varnix-Pausemenü.|In the game, Esc opens the Varnix pause menu.|En jeu, Échap ouvre le menu pause Varnix.|В игре Esc открывает меню паузы Varnix.
Im Pausemenü wechselst du Fahrzeug, Wetter und Tageszeit, ohne neu zu laden.|In the pause menu you change vehicle, weather and time of day without reloading.|Dans le menu pause, change de véhicule, de météo et d'heure sans recharger.|В меню паузы можно сменить транспорт, погоду и время суток без перезагрузки.
„Auf die Straße“ setzt dein Fahrzeug auf die letzte Straße zurück.|“Back on the road” puts your vehicle back on the last road.|« Retour sur la route » replace ton véhicule sur la dernière route.|«Вернуться на дорогу» ставит транспорт на последнюю дорогу.
Mod-Fahrzeuge findest du im Pausemenü unter „Mods“.|You find mod vehicles in the pause menu under “Mods”.|Les véhicules de mods sont dans le menu pause sous « Mods ».|Транспорт из модов — в меню паузы в разделе «Моды».
Der Launcher wartet im Hintergrund und kommt nach dem Spiel zurück.|The launcher waits in the background and comes back after the game.|Le lanceur attend en arrière-plan et revient après le jeu.|Лаунчер ждёт в фоне и вернётся после игры.
`;
