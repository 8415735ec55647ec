# A key-protocol printer that speaks TSPL or ZPL and tells which through the key "ppl".
type=VP-G420
language=ZPL
key_protocol=yes
probe=no
version=3.1.4
serial=5250077777
dpi=300
key.ppl=zpl
key.version=V3.1.4
key.mileage=1000
key.factory_produce_time=20250616
