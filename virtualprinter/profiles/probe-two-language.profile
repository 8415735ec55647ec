# A two-language printer (TSPL or CPCL) that answers the language probe 1B 1B 08 with its
# protocol code: 3 while it runs CPCL.
type=VP-D210
language=CPCL
key_protocol=no
probe=yes
version=1.0.7
serial=5220011111
dpi=203
