# The demo's TSPL label printer: a K31 with the settings a shop would have made. Parameter
# block bytes as the K31 dialogs own them.
type=K31
language=TSPL
key_protocol=no
probe=no
version=1.2.3
serial=K31A2406150381
journey=86250
dpi=203
# print stop position 12, horizontal origin 4, vertical origin 2
block.8=0C
block.12=04
block.14=02
# 115200 baud, density "3", code page WPC1252 (16)
block.52=04
block.57=02 10
# buzzer volume 2, backlight 3
block.68=02 03
# reprint after an error on; speed 4 ips; centre sensor; no reprint notice; power protection on
block.76=01
block.78=04 01 00 01
# anti-stick feed after 30 minutes; heat table +10
block.82=1E
block.84=0A 00
