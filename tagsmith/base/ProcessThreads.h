// The threads of this process, for a program's last moments.
#pragma once

// The number of threads the process has now.
int ProcessThreadCount();

// Waits, up to timeoutMs, until the process has no more than `threads` threads. Qt's pooled
// threads (the raster paint engine uses some) are detached: the pool's end waits for their work,
// but each thread frees its own thread data on the way out, after that. A program that exits
// before then makes a leak checker report the data as lost, now and then.
void WaitForThreadCount(int threads, int timeoutMs);
