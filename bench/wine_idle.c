/* Wine's own start, for bench/windows.sh: a Windows program that does
 * nothing but say it runs, with its peak working set as Windows reports it
 * (GetProcessMemoryInfo), and then waits to be killed, so that its peak
 * resident memory can be read from outside as for the installer. */
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

int main(void) {
  PROCESS_MEMORY_COUNTERS counters = {.cb = sizeof counters};
  unsigned long long peak = 0;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) peak = counters.PeakWorkingSetSize;
  printf("peak_working_set_kib=%llu\n", peak / 1024);
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
