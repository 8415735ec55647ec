# A CPCL mobile printer.
type=VP-M300
language=CPCL
key_protocol=no
probe=no
version=1.4.2
serial=5260033333
journey=3000
dpi=203
