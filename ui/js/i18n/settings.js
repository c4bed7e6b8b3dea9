// Translations of the Einstellungen page: lines "Deutsch|English|Français|Русский";
// "#" stands for a number.
export default `
Einstellungen|Settings|Paramètres|Настройки
Grafik|Graphics|Graphismes|Графика
Anzeige|Display|Affichage|Экран
Fahren|Driving|Conduite|Вождение
Kamera|Camera|Caméra|Камера
Audio|Audio|Audio|Звук
Gameplay|Gameplay|Gameplay|Геймплей
Launcher|Launcher|Lanceur|Лаунчер
Gespeichert|Saved|Enregistré|Сохранено
Speichern fehlgeschlagen|Saving failed|Échec de l'enregistrement|Не удалось сохранить
Spiel-Einstellungen konnten nicht gelesen werden|The game settings could not be read|Impossible de lire les paramètres du jeu|Не удалось прочитать настройки игры
BeamNG.drive läuft – es überschreibt seine Einstellungen beim Beenden. Die Spiel-Einstellungen sind bis dahin nur lesbar.|BeamNG.drive is running – it overwrites its settings when it quits. Until then the game settings are read-only.|BeamNG.drive est lancé – il écrase ses paramètres en quittant. D'ici là, les paramètres du jeu sont en lecture seule.|BeamNG.drive запущен – при выходе он перезапишет свои настройки. До этого настройки игры только для чтения.
Das Spiel läuft – seine Einstellungen sind bis zum Beenden nur lesbar.|The game is running – its settings are read-only until it quits.|Le jeu est lancé – ses paramètres sont en lecture seule jusqu'à sa fermeture.|Игра запущена – её настройки только для чтения до выхода.
Qualität|Quality|Qualité|Качество
Gesamtqualität|Overall quality|Qualité générale|Общее качество
Modelle|Meshes|Modèles|Модели
Texturen|Textures|Textures|Текстуры
Beleuchtung|Lighting|Éclairage|Освещение
Schatten|Shadows|Ombres|Тени
Gelände|Terrain|Terrain|Ландшафт
Wolken|Clouds|Nuages|Облака
Lichtquellen|Light sources|Sources de lumière|Источники света
Anisotrope Filterung|Anisotropic filtering|Filtrage anisotrope|Анизотропная фильтрация
Grasdichte|Grass density|Densité de l'herbe|Плотность травы
Max. Decals|Max. decals|Décalques max.|Макс. декалей
Mehr Details bei kleinem Sichtfeld|More detail at a narrow field of view|Plus de détails avec un champ de vision étroit|Больше деталей при узком обзоре
Effekte|Effects|Effets|Эффекты
Umgebungsverdeckung (SSAO)|Ambient occlusion (SSAO)|Occlusion ambiante (SSAO)|Затенение окружения (SSAO)
SSAO-Qualität|SSAO quality|Qualité SSAO|Качество SSAO
Screen-Space-Schatten|Screen-space shadows|Ombres en espace écran|Тени в экранном пространстве
Bewegungsunschärfe|Motion blur|Flou de mouvement|Размытие движения
Stärke der Bewegungsunschärfe|Motion blur strength|Intensité du flou de mouvement|Сила размытия движения
Bewegungsunschärfe am eigenen Fahrzeug|Motion blur on your own vehicle|Flou de mouvement sur son véhicule|Размытие своего автомобиля
Tiefenunschärfe|Depth of field|Profondeur de champ|Глубина резкости
Dynamische Reflexionen|Dynamic reflections|Réflexions dynamiques|Динамические отражения
Reflexions-Seiten pro Update|Reflection faces per update|Faces de réflexion par mise à jour|Граней отражения за обновление
Spiegel|Mirrors|Rétroviseurs|Зеркала
Screen-Space-Reflexionen|Screen-space reflections|Réflexions en espace écran|Отражения в экранном пространстве
Glanzlicht-Verdeckung|Specular occlusion|Occlusion spéculaire|Затенение бликов
Fahrzeugschatten|Vehicle shadows|Ombres des véhicules|Тени транспорта
Schatten in der Ferne|Distant shadows|Ombres lointaines|Дальние тени
Sehr niedrig|Lowest|Très bas|Очень низкое
Niedrig|Low|Bas|Низкое
Normal|Normal|Normal|Среднее
Hoch|High|Élevé|Высокое
Ultra|Ultra|Ultra|Ультра
Mittel|Medium|Moyen|Среднее
Aus|Off|Désactivé|Выкл.
An|On|Activé|Вкл.
Nachfragen|Ask|Demander|Спрашивать
Bild|Picture|Image|Изображение
Anzeigemodus|Display mode|Mode d'affichage|Режим экрана
Fenster|Window|Fenêtre|Окно
Randloses Fenster|Borderless window|Fenêtre sans bordure|Окно без рамки
Vollbild|Fullscreen|Plein écran|Полный экран
Auflösung|Resolution|Résolution|Разрешение
Bildwiederholrate|Refresh rate|Fréquence de rafraîchissement|Частота обновления
# Hz|# Hz|# Hz|# Гц
V-Sync|V-Sync|V-Sync|V-Sync
Belichtung|Exposure|Exposition|Экспозиция
# EV|# EV|# EV|# EV
Grafikkarte|Graphics card|Carte graphique|Видеокарта
Größe der Spieloberfläche|Game interface size|Taille de l'interface du jeu|Размер интерфейса игры
Drei Monitore|Triple monitors|Trois écrans|Три монитора
Bildrate|Frame rate|Fréquence d'images|Частота кадров
FPS begrenzen|Limit FPS|Limiter les FPS|Ограничить FPS
FPS-Grenze|FPS limit|Limite de FPS|Предел FPS
FPS im Hintergrund begrenzen|Limit FPS in the background|Limiter les FPS en arrière-plan|Ограничить FPS в фоне
FPS im Hintergrund|Background FPS|FPS en arrière-plan|FPS в фоне
HDR|HDR|HDR|HDR
Spitzenhelligkeit|Peak brightness|Luminosité maximale|Пиковая яркость
# nits|# nits|# nits|# нит
Papierweiß|Paper white|Blanc papier|Белый цвет бумаги
Helligkeit der Oberfläche|Interface brightness|Luminosité de l'interface|Яркость интерфейса
Fahrhilfen|Driving aids|Aides à la conduite|Помощники водителя
Getriebe|Gearbox|Boîte de vitesses|Коробка передач
Arcade|Arcade|Arcade|Аркада
Realistisch|Realistic|Réaliste|Реалистично
Automatische Kupplung|Automatic clutch|Embrayage automatique|Автоматическое сцепление
Automatisches Gas beim Schalten|Automatic throttle when shifting|Accélérateur automatique au passage des rapports|Автогаз при переключении
Getriebeschutz|Gearbox protection|Protection de la boîte|Защита коробки передач
ABS|ABS|ABS|ABS
ESP|ESC|ESP|ESP
Zündung beim Erscheinen|Ignition on spawn|Contact à l'apparition|Зажигание при появлении
Zubehör|Accessory|Accessoires|Аксессуары
Zündung an|Ignition on|Contact mis|Зажигание вкл.
Motor läuft|Engine running|Moteur en marche|Двигатель работает
Motor vorgewärmt|Engine pre-heated|Moteur préchauffé|Двигатель прогрет
Bremsen vorgewärmt|Brakes pre-heated|Freins préchauffés|Тормоза прогреты
Lenkung|Steering|Direction|Рулевое управление
Automatische Rückstellung|Auto-centring|Recentrage automatique|Автовозврат руля
Langsamer lenken bei Tempo|Slower steering at speed|Direction plus lente à haute vitesse|Медленнее руль на скорости
Lenkbegrenzung bei Tempo|Steering limit at speed|Limite de braquage à haute vitesse|Ограничение руля на скорости
Untersteuern mindern|Reduce understeer|Réduire le sous-virage|Уменьшить недостаточную поворачиваемость
Lenkstabilisierung|Steering stabilisation|Stabilisation de la direction|Стабилизация руля
Fahrerkamera|Driver camera|Caméra conducteur|Камера водителя
Sichtfeld|Field of view|Champ de vision|Поле зрения
Kamerabewegung|Camera movement|Mouvement de caméra|Движение камеры
Blick in die Kurve|Look into the bend|Regard dans le virage|Взгляд в поворот
Automatisch zentrieren|Centre automatically|Centrer automatiquement|Автоцентрирование
Sitzverstellung erlauben|Allow seat adjustment|Autoriser le réglage du siège|Разрешить регулировку сиденья
Außenkamera|Outside camera|Caméra extérieure|Внешняя камера
Weiche Verfolgung|Smooth follow|Suivi doux|Плавное следование
Kamerakollision|Camera collision|Collision de la caméra|Столкновения камеры
Dynamisches Sichtfeld|Dynamic field of view|Champ de vision dynamique|Динамическое поле зрения
Übergangszeit|Transition time|Durée de transition|Время перехода
# ms|# ms|# ms|# мс
# m|# m|# m|# м
Crash-Kamera|Crash camera|Caméra de crash|Камера аварии
Lautstärke|Volume|Volume|Громкость
Gesamt|Master|Général|Общая
Musik|Music|Musique|Музыка
Oberfläche|Interface|Interface|Интерфейс
Umgebung|Environment|Environnement|Окружение
Beifahrer|Co-driver|Copilote|Штурман
Motor|Engine|Moteur|Двигатель
Turbo und Kompressor|Turbo and supercharger|Turbo et compresseur|Турбина и нагнетатель
Fahrwerk|Suspension|Suspension|Подвеска
Fahrbahn|Road surface|Chaussée|Дорожное покрытие
Kollisionen|Collisions|Collisions|Столкновения
Fahrtwind|Wind noise|Bruit du vent|Шум ветра
Subwoofer|Subwoofer|Caisson de basses|Сабвуфер
Ausgabe|Output|Sortie|Вывод
Kopfhörer-Stereo|Headphone stereo|Stéréo casque|Стерео для наушников
Stumm im Hintergrund|Mute in the background|Muet en arrière-plan|Без звука в фоне
Verkehr|Traffic|Trafic|Трафик
Verkehr im Freien Fahren|Traffic in free roam|Trafic en conduite libre|Трафик в свободной езде
Fahrzeuge im Verkehr|Vehicles in traffic|Véhicules dans le trafic|Машин в трафике
Geparkte Fahrzeuge|Parked vehicles|Véhicules garés|Припаркованные машины
Geparkte Fahrzeuge (Anzahl)|Parked vehicles (number)|Véhicules garés (nombre)|Припаркованные машины (число)
Einfache Verkehrsfahrzeuge|Simple traffic vehicles|Véhicules de trafic simplifiés|Упрощённые машины трафика
Mod-Fahrzeuge im Verkehr|Mod vehicles in traffic|Véhicules moddés dans le trafic|Мод-машины в трафике
Freies Fahren|Free roam|Conduite libre|Свободная езда
Tankstellen|Gas stations|Stations-service|Заправки
Dragrennen|Drag races|Courses d'accélération|Драг-рейсинг
Drift-Wertung|Drift scoring|Score de drift|Очки дрифта
Missionsmarker|Mission markers|Marqueurs de mission|Маркеры миссий
Navigationspfeile|Navigation arrows|Flèches de navigation|Навигационные стрелки
Einheiten|Units|Unités|Единицы
Metrisch|Metric|Métrique|Метрические
Imperial|Imperial|Impérial|Имперские
Leistung|Power|Puissance|Мощность
PS (hp)|hp|ch (hp)|л. с. (hp)
Temperatur|Temperature|Température|Температура
Druck|Pressure|Pression|Давление
Online und Stabilität|Online and stability|En ligne et stabilité|Онлайн и стабильность
Online-Funktionen|Online features|Fonctions en ligne|Онлайн-функции
Discord-Status|Discord status|Statut Discord|Статус Discord
Pause bei Instabilität|Pause on instability|Pause en cas d'instabilité|Пауза при нестабильности
Mods automatisch aktualisieren|Update mods automatically|Mettre à jour les mods automatiquement|Автообновление модов
Performance-Modus|Performance mode|Mode performance|Режим производительности
Schaltet für jede Fahrt große Mods ab, die Karte und Fahrzeug nicht brauchen, und senkt teure Grafikeinstellungen. Alles wird danach genau wiederhergestellt.|Switches off large mods the map and vehicle do not need for each drive, and lowers costly graphics settings. Everything is restored exactly afterwards.|Désactive pour chaque course les gros mods inutiles à la carte et au véhicule, et baisse les réglages graphiques coûteux. Tout est ensuite restauré à l'identique.|На каждую поездку отключает большие моды, не нужные карте и машине, и снижает затратные настройки графики. Потом всё восстанавливается в точности.
Kantenglättung und Upscaling|Anti-aliasing and upscaling|Anticrénelage et upscaling|Сглаживание и апскейлинг
Kantenglättung / Upscaling|Anti-aliasing / upscaling|Anticrénelage / upscaling|Сглаживание / апскейлинг
Renderauflösung|Render resolution|Résolution de rendu|Разрешение рендеринга
Intern|Internal|Interne|Внутреннее
Schärfe|Sharpness|Netteté|Резкость
Nativ (DLAA / Native AA)|Native (DLAA / Native AA)|Natif (DLAA / Native AA)|Нативное (DLAA / Native AA)
Qualität (# %)|Quality (# %)|Qualité (# %)|Качество (# %)
Ausgewogen (# %)|Balanced (# %)|Équilibré (# %)|Баланс (# %)
Leistung (# %)|Performance (# %)|Performance (# %)|Производительность (# %)
Ultra-Leistung (# %)|Ultra performance (# %)|Ultra performance (# %)|Ультрапроизводительность (# %)
VR|VR|VR|VR
VR mit dem Spiel starten|Start VR with the game|Lancer la VR avec le jeu|Запускать VR с игрой
Bild im Fenster|Picture in the window|Image dans la fenêtre|Изображение в окне
Beide Augen|Both eyes|Les deux yeux|Оба глаза
Linkes Auge|Left eye|Œil gauche|Левый глаз
Keins|None|Aucun|Нет
Horizont fixieren|Lock the horizon|Verrouiller l'horizon|Фиксировать горизонт
Ruckweise drehen|Snap turning|Rotation par paliers|Пошаговый поворот
Freie Mitte|Free centre|Centre libre|Свободный центр
VR-Controller benutzen|Use VR controllers|Utiliser les manettes VR|Использовать VR-контроллеры
Oberfläche in VR|Interface in VR|Interface en VR|Интерфейс в VR
Art der Oberfläche|Interface mode|Mode d'interface|Режим интерфейса
Am Kopf|Head-locked|Fixée à la tête|У головы
Im Raum|In the room|Dans l'espace|В пространстве
Abstand der Oberfläche|Interface distance|Distance de l'interface|Расстояние до интерфейса
Breite der Oberfläche|Interface width|Largeur de l'interface|Ширина интерфейса
ReShade und Upscaler-Add-on|ReShade and upscaler add-on|ReShade et add-on d'upscaling|ReShade и аддон апскейлера
ReShade|ReShade|ReShade|ReShade
ReShade ist nicht installiert (ReShade.ini und dxgi.dll im Bin64-Ordner).|ReShade is not installed (ReShade.ini and dxgi.dll in the Bin64 folder).|ReShade n'est pas installé (ReShade.ini et dxgi.dll dans le dossier Bin64).|ReShade не установлен (ReShade.ini и dxgi.dll в папке Bin64).
Nachschärfen (AMD CAS)|Sharpening (AMD CAS)|Accentuation (AMD CAS)|Повышение резкости (AMD CAS)
Schärfe (CAS)|Sharpness (CAS)|Netteté (CAS)|Резкость (CAS)
Kontrast (CAS)|Contrast (CAS)|Contraste (CAS)|Контраст (CAS)
DLSS-Feed|DLSS feed|Flux DLSS|Поток DLSS
DLSS-Preset|DLSS preset|Préréglage DLSS|Пресет DLSS
Arbeitsauflösung|Working resolution|Résolution de travail|Рабочее разрешение
Aussehen|Appearance|Apparence|Внешний вид
Akzentfarbe|Accent colour|Couleur d'accent|Акцентный цвет
HUD-Größe|HUD size|Taille du HUD|Размер HUD
# (Standard)|# (default)|# (standard)|# (стандарт)
Animationen|Animations|Animations|Анимации
Voll|Full|Complètes|Полные
Reduziert|Reduced|Réduites|Сокращённые
Intro|Intro|Intro|Заставка
Sprache|Language|Langue|Язык
Spielstart|Game start|Lancement du jeu|Запуск игры
Fenstermodus|Window mode|Mode fenêtre|Режим окна
Wie im Spiel|As in the game|Comme dans le jeu|Как в игре
Abgesicherter Modus|Safe mode|Mode sans échec|Безопасный режим
-safemode|-safemode|-safemode|-safemode
Konsole|Console|Console|Консоль
-console|-console|-console|-console
Weitere Startparameter|More start parameters|Autres paramètres de lancement|Доп. параметры запуска
z. B. -gfx vk|e.g. -gfx vk|p. ex. -gfx vk|напр. -gfx vk
Nach dem Start|After the start|Après le lancement|После запуска
Im Hintergrund|In the background|En arrière-plan|В фоне
Offen lassen|Keep open|Laisser ouvert|Оставить открытым
Schließen|Close|Fermer|Закрыть
Eigenes Pausemenü im Spiel|Own pause menu in the game|Menu pause personnalisé en jeu|Своё меню паузы в игре
Multiplayer|Multiplayer|Multijoueur|Мультиплеер
Zusatzserver zeigen|Show extra servers|Afficher les serveurs annexes|Показывать доп. серверы
Automatisch beitreten|Join automatically|Rejoindre automatiquement|Подключаться автоматически
Online mitzählen|Count me online|Me compter en ligne|Учитывать меня онлайн
Serverliste aktualisieren|Refresh the server list|Actualiser la liste des serveurs|Обновлять список серверов
Nie|Never|Jamais|Никогда
Alle # s|Every # s|Toutes les # s|Каждые # с
Jede Minute|Every minute|Chaque minute|Каждую минуту
Alle # Minuten|Every # minutes|Toutes les # minutes|Каждые # минут
Wartung|Maintenance|Maintenance|Обслуживание
Automatisch aktualisieren|Update automatically|Mettre à jour automatiquement|Обновлять автоматически
Jetzt prüfen|Check now|Vérifier maintenant|Проверить сейчас
Neu einlesen|Rescan|Relire|Пересканировать
Cache leeren|Clear cache|Vider le cache|Очистить кэш
Cache geleert|Cache cleared|Cache vidé|Кэш очищен
Spieldaten werden neu eingelesen …|Game data is being rescanned …|Les données du jeu sont relues …|Данные игры пересканируются …
FXAA|FXAA|FXAA|FXAA
SMAA|SMAA|SMAA|SMAA
SMAA T2x|SMAA T2x|SMAA T2x|SMAA T2x
NVIDIA DLSS|NVIDIA DLSS|NVIDIA DLSS|NVIDIA DLSS
AMD FSR #|AMD FSR #|AMD FSR #|AMD FSR #
Intel XeSS|Intel XeSS|Intel XeSS|Intel XeSS
kW|kW|kW|кВт
bhp|bhp|bhp|bhp
°C|°C|°C|°C
°F|°F|°F|°F
K|K|K|K
J|J|J|J
L|L|L|L
M|M|M|M
bar|bar|bar|бар
psi|psi|psi|psi
kPa|kPa|kPa|кПа
Varnix.drive|Varnix.drive|Varnix.drive|Varnix.drive
-# EV|-# EV|-# EV|-# EV
Deutsch|Deutsch|Deutsch|Deutsch
English|English|English|English
Français|Français|Français|Français
Русский|Русский|Русский|Русский
`;
