# A block-based ESC receipt/label printer: the block moves with the DC2 requests 12 62 / 12 63.
type=VP-E80
language=ESC
key_protocol=no
probe=no
version=2.0.1.0
serial=5240054321
journey=250000
dpi=203
block.1=0A 02
