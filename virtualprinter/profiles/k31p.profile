# A K31P receipt and label printer: TSPL, settings as numbered keys in byte frames.
type=K31P
language=TSPL
key_protocol=yes
probe=no
version=1.2.0
serial=K3123080815
journey=5200
dpi=203
# density 9, print speed 7, baud rate index 3 (38400), buzzer 2, backlight 1
numkey.203=09
numkey.202=07
numkey.108=03
numkey.404=02
numkey.414=01
# cutter position -5: stored as 65530
numkey.208=FA FF
