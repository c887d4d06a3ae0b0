/* Start-up of a Windows program under Wine, seen from outside: the time from
 * the start of its command until its window is mapped on the X server, until
 * the window first shows the page (most of its pixels as in a settled picture
 * of it) and until the page has settled, and then the peak resident memory
 * of the process that owns the window (VmHWM). The program is started,
 * measured and killed; nothing inside it is switched on for this.
 *
 *   first_frame --capture FILE.ppm [--title T] [--limit S] -- COMMAND...
 *       waits for the window and for its picture to stop changing, and
 *       writes that picture (the reference of later runs)
 *   first_frame --reference FILE.ppm [--title T] [--limit S] -- COMMAND...
 *       prints "mapped=MS first=MS settled=MS hwm_kib=N"
 *   first_frame --ready [--limit S] -- COMMAND...
 *       for a program that prints a line and then waits: prints
 *       "ready=MS hwm_kib=N LINE" once the line arrives
 *
 * A pixel matches when no channel is more than 8 levels away (each program
 * is compared with its own picture, so only the drawing's progress counts,
 * and a window not painted yet, black, does not pass for the dark page);
 * "first" is the first picture with 90 % of its pixels matching the
 * reference (the window's colours, title bar and page drawn, the page's
 * fade-in under way), "settled" the first with 99.9 % (the fade over).
 * Exits 1 when the program ends, shows no window or does not settle within
 * the limit. DISPLAY names the X server. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static pid_t child;

/* A window of another program may go between listing and asking: not an error here. */
static int ignore_x_error(Display *display, XErrorEvent *error) {
  (void)display;
  (void)error;
  return 0;
}

static void stop_child(void) {
  if (child > 0) {
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
    child = 0;
  }
}

static void fail(const char *why) {
  fprintf(stderr, "first_frame: %s\n", why);
  stop_child();
  exit(1);
}

static int child_running(void) {
  int status;
  return waitpid(child, &status, WNOHANG) == 0;
}

/* The process group of a process, or -1. */
static long group_of(long pid) {
  char path[64], text[512];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE *file = fopen(path, "r");
  if (!file) return -1;
  size_t got = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[got] = 0;
  /* pid (comm) state ppid pgrp ...: comm may hold spaces, so after the last ')'. */
  char *end = strrchr(text, ')');
  long ppid, pgrp;
  char state;
  if (!end || sscanf(end + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3) return -1;
  return pgrp;
}

static long hwm_kib(long pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%ld/status", pid);
  FILE *file = fopen(path, "r");
  if (!file) return -1;
  long value = -1;
  while (fgets(line, sizeof line, file))
    if (sscanf(line, "VmHWM: %ld kB", &value) == 1) break;
  fclose(file);
  return value;
}

static long window_pid(Display *display, Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  long pid = -1;
  Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success && data && count == 1 && format == 32)
    pid = (long)*(unsigned long *)data;
  if (data) XFree(data);
  return pid;
}

static int has_title(Display *display, Window window, const char *title) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  int same = 0;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 256, False, utf8, &type, &format, &count, &after,
                         &data) == Success && data)
    same = strcmp((const char *)data, title) == 0;
  if (data) XFree(data);
  if (!same) {
    char *name = NULL;
    if (XFetchName(display, window, &name) && name) {
      same = strcmp(name, title) == 0;
      XFree(name);
    }
  }
  return same;
}

/* A mapped top-level window of our child's process group with the title. */
static Window find_window(Display *display, const char *title, long *owner) {
  Window root_return, parent, *children = NULL, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    long pid = window_pid(display, children[i]);
    if (pid <= 0 || group_of(pid) != child) continue;
    if (!has_title(display, children[i], title)) continue;
    found = children[i];
    *owner = pid;
  }
  if (children) XFree(children);
  return found;
}

typedef struct {
  int width, height;
  unsigned char *rgb;
} Picture;

static int grab(Display *display, Window window, Picture *picture) {
  XWindowAttributes attributes;
  Window ignored;
  int x, y;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
  /* What the screen shows there, as a screenshot of the region would. */
  XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, (unsigned)attributes.width,
                            (unsigned)attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  int width = attributes.width, height = attributes.height;
  if (picture->width != width || picture->height != height) {
    free(picture->rgb);
    picture->rgb = malloc((size_t)width * height * 3);
    picture->width = width;
    picture->height = height;
  }
  unsigned char *out = picture->rgb;
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
      image->green_mask == 0xff00 && image->blue_mask == 0xff) {
    for (int row = 0; row < height; ++row) {
      const uint32_t *in = (const uint32_t *)(image->data + (size_t)row * image->bytes_per_line);
      for (int column = 0; column < width; ++column) {
        *out++ = (unsigned char)(in[column] >> 16);
        *out++ = (unsigned char)(in[column] >> 8);
        *out++ = (unsigned char)in[column];
      }
    }
    XDestroyImage(image);
    return 1;
  }
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      unsigned long pixel = XGetPixel(image, column, row);
      *out++ = (unsigned char)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      *out++ = (unsigned char)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      *out++ = (unsigned char)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  XDestroyImage(image);
  return 1;
}

/* The share of pixels within 8 levels of the reference in every channel. */
static double matching(const Picture *a, const Picture *b) {
  if (a->width != b->width || a->height != b->height) return 0;
  size_t pixels = (size_t)a->width * a->height, same = 0;
  for (size_t i = 0; i < pixels; ++i) {
    int close = 1;
    for (int c = 0; c < 3; ++c) {
      int d = a->rgb[i * 3 + c] - b->rgb[i * 3 + c];
      if (d > 8 || d < -8) close = 0;
    }
    same += close;
  }
  return pixels ? (double)same / pixels : 0;
}

static int read_ppm(const char *path, Picture *picture) {
  FILE *file = fopen(path, "rb");
  if (!file) return 0;
  int max = 0;
  int ok = fscanf(file, "P6 %d %d %d", &picture->width, &picture->height, &max) == 3 && max == 255 &&
           fgetc(file) != EOF;
  if (ok) {
    size_t size = (size_t)picture->width * picture->height * 3;
    picture->rgb = malloc(size);
    ok = fread(picture->rgb, 1, size, file) == size;
  }
  fclose(file);
  return ok;
}

static int write_ppm(const char *path, const Picture *picture) {
  FILE *file = fopen(path, "wb");
  if (!file) return 0;
  fprintf(file, "P6\n%d %d\n255\n", picture->width, picture->height);
  size_t size = (size_t)picture->width * picture->height * 3;
  int ok = fwrite(picture->rgb, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

int main(int argc, char **argv) {
  const char *capture = NULL, *reference_path = NULL, *title = "Fenwix Installer";
  int ready = 0;
  double limit_ms = 60e3;
  int i = 1;
  for (; i < argc; ++i) {
    if (!strcmp(argv[i], "--")) { ++i; break; }
    if (!strcmp(argv[i], "--ready")) ready = 1;
    else if (i + 1 < argc && !strcmp(argv[i], "--capture")) capture = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--reference")) reference_path = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--title")) title = argv[++i];
    else if (i + 1 < argc && !strcmp(argv[i], "--limit")) limit_ms = atof(argv[++i]) * 1e3;
    else { fprintf(stderr, "first_frame: unknown option %s\n", argv[i]); return 2; }
  }
  if (i >= argc || (!!capture + !!reference_path + ready) != 1) {
    fprintf(stderr, "usage: first_frame --capture FILE | --reference FILE | --ready [--title T] [--limit S] -- COMMAND...\n");
    return 2;
  }
  Picture reference = {0};
  if (reference_path && !read_ppm(reference_path, &reference)) fail("cannot read the reference picture");
  Display *display = NULL;
  if (!ready && !(display = XOpenDisplay(NULL))) fail("no X display");
  XSetErrorHandler(ignore_x_error);

  int output[2];
  if (ready && pipe(output) != 0) fail("no pipe");
  double started = now_ms();
  child = fork();
  if (child < 0) fail("cannot start the program");
  if (child == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(ready ? output[1] : null, 1);
    dup2(null, 2);
    execvp(argv[i], argv + i);
    _exit(127);
  }
  setpgid(child, child);
  double deadline = started + limit_ms;

  if (ready) {
    close(output[1]);
    char line[256];
    size_t got = 0;
    while (got < sizeof line - 1 && !memchr(line, '\n', got)) {
      struct pollfd wait_for = {output[0], POLLIN, 0};
      int left = (int)(deadline - now_ms());
      if (left <= 0 || poll(&wait_for, 1, left) <= 0) fail("no line within the limit");
      ssize_t n = read(output[0], line + got, sizeof line - 1 - got);
      if (n <= 0) fail("the program ended without a line");
      got += (size_t)n;
    }
    double at = now_ms() - started;
    line[got] = 0;
    line[strcspn(line, "\r\n")] = 0;
    printf("ready=%.1f hwm_kib=%ld %s\n", at, hwm_kib(child), line);
    stop_child();
    return 0;
  }

  long owner = -1;
  Window window = 0;
  while (!(window = find_window(display, title, &owner))) {
    if (!child_running()) { child = 0; fail("the program ended before it showed its window"); }
    if (now_ms() > deadline) fail("no window within the limit");
    usleep(1000);
  }
  double mapped = now_ms() - started, first = -1, settled = -1;
  Picture picture = {0}, previous = {0};
  double unchanged_since = -1;
  for (;;) {
    if (now_ms() > deadline) fail("the window did not settle within the limit");
    if (!grab(display, window, &picture)) fail("the window went away");
    double at = now_ms() - started;
    if (capture) {
      /* Settled: the same picture for half a second. */
      if (previous.rgb && matching(&picture, &previous) == 1.0) {
        if (at - unchanged_since >= 500) break;
      } else {
        unchanged_since = at;
        free(previous.rgb);
        previous.width = picture.width;
        previous.height = picture.height;
        previous.rgb = malloc((size_t)picture.width * picture.height * 3);
        memcpy(previous.rgb, picture.rgb, (size_t)picture.width * picture.height * 3);
      }
      continue;
    }
    double share = matching(&picture, &reference);
    if (first < 0 && share >= 0.90) first = at;
    if (share >= 0.999) { settled = at; break; }
  }
  if (capture) {
    if (!write_ppm(capture, &picture)) fail("cannot write the picture");
    printf("mapped=%.1f captured %dx%d\n", mapped, picture.width, picture.height);
  } else {
    printf("mapped=%.1f first=%.1f settled=%.1f hwm_kib=%ld\n", mapped, first, settled, hwm_kib(owner));
  }
  stop_child();
  XCloseDisplay(display);
  return 0;
}
