// Translations of the Steuerung page: lines "Deutsch|English|Français|Русский";
// "#" stands for a number.
export default `
Steuerung|Controls|Commandes|Управление
Tastatur|Keyboard|Clavier|Клавиатура
Maus|Mouse|Souris|Мышь
Lenkrad|Steering wheel|Volant|Руль
Joystick / Pedale|Joystick / pedals|Joystick / pédalier|Джойстик / педали
Gamepad|Gamepad|Manette|Геймпад
Controller|Controller|Contrôleur|Контроллер
# Belegungen|# bindings|# assignations|Назначений: #
Eigene|Own|Perso|Свои
Lenkwinkel|Steering angle|Angle de braquage|Угол поворота руля
Force-Feedback Stärke|Force feedback strength|Intensité du retour de force|Сила обратной связи
FFB-Glättung|FFB smoothing|Lissage FFB|Сглаживание FFB
Lenkrad-Einstellungen gespeichert|Wheel settings saved|Réglages du volant enregistrés|Настройки руля сохранены
BeamNG.drive läuft – Lenkrad-Einstellungen sind bis zum Beenden nur lesbar.|BeamNG.drive is running – wheel settings are read-only until it quits.|BeamNG.drive est lancé – les réglages du volant sont en lecture seule jusqu'à sa fermeture.|BeamNG.drive запущен – настройки руля только для чтения до выхода.
Keine Änderung.|No change.|Aucune modification.|Изменений нет.
Keine Geräte gefunden.|No devices found.|Aucun périphérique trouvé.|Устройства не найдены.
Keine Belegungen.|No bindings.|Aucune assignation.|Назначений нет.
Lenkwinkel nicht übernommen – erlaubt sind 90° bis 2520°.|Steering angle not applied – 90° to 2520° are allowed.|Angle de braquage non appliqué – de 90° à 2520° autorisés.|Угол руля не применён – допустимо от 90° до 2520°.
Force-Feedback-Stärke nicht übernommen – erlaubt sind 0 bis 1000.|Force feedback strength not applied – 0 to 1000 are allowed.|Intensité du retour de force non appliquée – de 0 à 1000 autorisés.|Сила обратной связи не применена – допустимо от 0 до 1000.
FFB-Glättung nicht übernommen – erlaubt sind 0 bis 1000.|FFB smoothing not applied – 0 to 1000 are allowed.|Lissage FFB non appliqué – de 0 à 1000 autorisés.|Сглаживание FFB не применено – допустимо от 0 до 1000.
Btn #|Btn #|Btn #|Кн. #
X-Achse|X axis|Axe X|Ось X
Y-Achse|Y axis|Axe Y|Ось Y
Z-Achse|Z axis|Axe Z|Ось Z
RX-Achse|RX axis|Axe RX|Ось RX
RY-Achse|RY axis|Axe RY|Ось RY
RZ-Achse|RZ axis|Axe RZ|Ось RZ
Schieberegler|Slider|Curseur|Ползунок
Fahrzeug|Vehicle|Véhicule|Транспорт
Menü|Menu|Menu|Меню
Allgemein|General|Général|Общее
Zeitlupe|Slow motion|Ralenti|Замедление
Replay|Replay|Replay|Повтор
Debug|Debug|Débogage|Отладка
Editor|Editor|Éditeur|Редактор
Zu Fuß|On foot|À pied|Пешком
Fahrzeugspezifisch|Vehicle-specific|Spécifique au véhicule|Для конкретной машины
Karte|Map|Carte|Карта
Radialmenü|Radial menu|Menu radial|Радиальное меню
Sonstiges|Other|Autres|Прочее
Speichern|Save|Enregistrer|Сохранить
`;
