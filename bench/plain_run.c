/* The yardstick of the Run's speed: the three passes of a Run written the plain way, in C,
 * with nothing of the program's own code. Float arrays; every term is one long double
 * expression stored to a float; units one after another; no display, no bell, no keys.
 * It writes the same nine files as `zorvane --batch` with the default parameters, which
 * a test checks, so that timing the two compares the same work.
 *
 * The 48-bit values of the random draws and of the row sums of the normalisation are
 * kept in long double, rounded to 40 significant bits, halfway away from zero.
 *
 * Needs a long double with a 64-bit significand (x86-64). Build: gcc -O2 plain_run.c -lm
 * usage: plain_run [patternCount=N]    (in the folder of the pattern files)
 */
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define UNITS 64
#define SIDE 8

static const float learningRate = 0.1f;
static const float inhibition = 0.9f;
static const float maxRandom = 0.9f;
static const float normalization = 1.0f;
static const int neighbourX = 1;
static const int neighbourY = 6;
static const int net1Cycles = 150;
static const int net2Epochs = 1;
static int patternCount = 2;

static float weights[UNITS + 1][UNITS + 1];
static float initialWeights[UNITS + 1][UNITS + 1];
static float inputVector[UNITS + 1];
static float activation[UNITS + 1];
static float patternGrid[SIDE + 1][SIDE + 1];
static int winnerGrid[SIDE + 1][SIDE + 1];
static int fired[UNITS + 1];
static int fireCount[UNITS + 1];
static int sumFirings;

static void fail(const char *what, const char *name) {
  fprintf(stderr, "plain_run: %s %s\n", what, name);
  exit(1);
}

/* ---- 48-bit values ---- */

static long double round48(long double x) {
  int exponent;
  long double m;
  if (x == 0) return 0;
  m = frexpl(fabsl(x), &exponent); /* 0.5 <= m < 1 */
  m = floorl(ldexpl(m, 40) + 0.5L);
  m = ldexpl(m, exponent - 40);
  if (exponent - 1 < -128) return 0;
  return x < 0 ? -m : m;
}

/* ---- files ---- */

typedef struct {
  FILE *file;
  const char *name;
} File;

static File openRead(const char *name) {
  File f;
  f.name = name;
  f.file = fopen(name, "rb");
  if (!f.file) fail("cannot open", name);
  return f;
}

static File openWrite(const char *name) {
  File f;
  f.name = name;
  f.file = fopen(name, "wb");
  if (!f.file) fail("cannot create", name);
  return f;
}

static void closeFile(File *f) {
  if (fclose(f->file) != 0) fail("cannot close", f->name);
}

/* The next byte; at the end of the file the mark 26, without moving. */
static int readChar(File *f) {
  int c = getc(f->file);
  return c == EOF ? 26 : c;
}

/* Past the next carriage return and a line feed right after it; stops before a 26. */
static void skipLine(File *f) {
  int c;
  while ((c = getc(f->file)) != EOF) {
    if (c == 26) {
      ungetc(c, f->file);
      return;
    }
    if (c == 13) {
      c = getc(f->file);
      if (c != 10 && c != EOF) ungetc(c, f->file);
      return;
    }
  }
}

static void readPattern(File *f) {
  int r, c, ch;
  for (r = 1; r <= SIDE; r++) {
    for (c = 1; c <= SIDE; c++) {
      ch = readChar(f);
      if (ch == '0') patternGrid[r][c] = 0.0f;
      if (ch == '1') patternGrid[r][c] = 1.0f;
    }
    skipLine(f);
  }
}

static void writeGrid(File *f) {
  int r, c;
  for (r = 1; r <= SIDE; r++) {
    for (c = 1; c <= SIDE; c++) putc('0' + winnerGrid[r][c], f->file);
    fputs("\r\n", f->file);
  }
}

static void writeHeader(File *f, int patternNo) {
  fprintf(f->file, "Pattern number: %4d\r\n", patternNo);
}

static void writeFiringReport(File *report, File *grid) {
  int u;
  for (u = 1; u <= UNITS; u++) fprintf(report->file, "%4d  %4d\r\n", u, fireCount[u]);
  fputs("----------------------------\r\n", report->file);
  fprintf(report->file, "sum firings: %4d\r\n\r\n", sumFirings);
  writeGrid(grid);
}

/* A weight with three decimals, rounded half away from zero on its decimal expansion
 * cut after 18 significant digits. Below 10^14 the cut never reaches the fourth decimal,
 * and x * 1000 is exact in long double, so the rounding is done on it directly. */
static void writeValue(FILE *out, float value) {
  long double x = fabsl((long double)value);
  if (x < 1e14L) {
    long double scaled = x * 1000.0L;
    long double whole = floorl(scaled);
    unsigned long long thousandths;
    if (scaled - whole >= 0.5L) whole += 1.0L;
    thousandths = (unsigned long long)whole;
    fprintf(out, "%s%llu.%03llu ", value < 0 ? "-" : "", thousandths / 1000, thousandths % 1000);
  } else {
    /* From 2^24 on a float is a whole number: the decimals are zeros. */
    char digits[64];
    int i;
    snprintf(digits, sizeof digits, "%.0Lf", x);
    for (i = 18; digits[i]; i++) digits[i] = '0';
    fprintf(out, "%s%s.000 ", value < 0 ? "-" : "", digits);
  }
}

static void writeWeights(const char *name) {
  int u, i;
  File f = openWrite(name);
  fputs("Last weights\r\n", f.file);
  for (u = 1; u <= UNITS; u++)
    for (i = 1; i <= UNITS; i++) writeValue(f.file, weights[u][i]);
  closeFile(&f);
}

static void readWeights(void) {
  static char text[1 << 17];
  char number[65];
  size_t length, at = 0;
  int u, i;
  File f = openRead("anntr2.wei");
  length = fread(text, 1, sizeof text - 1, f.file);
  closeFile(&f);
  text[length] = '\0';
  while (at < length && text[at] != 13) at++; /* the first line */
  if (at < length) at++;
  if (at < length && text[at] == 10) at++;
  for (u = 1; u <= UNITS; u++) {
    for (i = 1; i <= UNITS; i++) {
      size_t start, n;
      char *end;
      while (at < length && (unsigned char)text[at] <= 32) at++;
      start = at;
      while (at < length && (unsigned char)text[at] > 32) at++;
      if (at == start) {
        weights[u][i] = 0.0f;
        continue;
      }
      n = at - start > 64 ? 64 : at - start;
      memcpy(number, text + start, n);
      number[n] = '\0';
      weights[u][i] = (float)strtold(number, &end);
      if (*end != '\0') fail("invalid number in", "anntr2.wei");
    }
  }
}

/* ---- the network core ---- */

static void clearUnits(void) {
  int u;
  for (u = 1; u <= UNITS; u++) {
    inputVector[u] = 0.0f;
    fired[u] = 0;
    fireCount[u] = 0;
    activation[u] = 0.0f;
  }
}

static void clearWinnerGrid(void) { memset(winnerGrid, 0, sizeof winnerGrid); }

static void clearGrids(void) {
  int r, c;
  for (r = 1; r <= SIDE; r++)
    for (c = 1; c <= SIDE; c++) patternGrid[r][c] = 0.0f;
  clearWinnerGrid();
}

static void initRandomWeights(void) {
  long seed = 0;
  int u, i;
  seed = (seed * 1029 + 221591) % 1048576; /* the first draw is discarded */
  for (u = 1; u <= UNITS; u++) {
    float weightSum = 0.0f;
    for (i = 1; i <= UNITS; i++) {
      long double draw = (long double)seed / 1048576.0L;
      long double v;
      seed = (seed * 1029 + 221591) % 1048576;
      v = round48(draw * maxRandom);
      weights[u][i] = (float)v;
      weightSum = (float)(weightSum + v);
    }
    weightSum = (float)((long double)normalization / weightSum);
    for (i = 1; i <= UNITS; i++) {
      weights[u][i] = (float)((long double)weights[u][i] * weightSum);
      initialWeights[u][i] = weights[u][i];
    }
  }
}

static void restoreWeights(void) { memcpy(weights, initialWeights, sizeof weights); }

static void normaliseInput(void) {
  int r, c;
  for (r = 1; r <= SIDE; r++) {
    long double s = 0;
    for (c = 1; c <= SIDE; c++) s = round48(s + patternGrid[r][c]);
    if (s == 0) s = 1;
    s = round48(normalization / s);
    for (c = 1; c <= SIDE; c++) patternGrid[r][c] = (float)(s * patternGrid[r][c]);
  }
  for (r = 1; r <= SIDE; r++)
    for (c = 1; c <= SIDE; c++) inputVector[(r - 1) * SIDE + c] = patternGrid[r][c];
}

static void winnerGridToPattern(void) {
  int r, c;
  for (r = 1; r <= SIDE; r++)
    for (c = 1; c <= SIDE; c++) patternGrid[r][c] = (float)winnerGrid[r][c];
}

static void accumulateInput(int u) {
  int i;
  for (i = 1; i <= UNITS; i++)
    activation[u] = (float)((long double)weights[u][i] * inputVector[i] + activation[u]);
}

static void learn(int u) {
  float weightSum = 0.0f;
  int i;
  for (i = 1; i <= UNITS; i++) {
    weights[u][i] = (float)((long double)fired[u] * learningRate * inputVector[i] + weights[u][i]);
    weightSum = (float)((long double)weightSum + weights[u][i]);
  }
  weightSum = (float)((long double)normalization / weightSum);
  for (i = 1; i <= UNITS; i++) weights[u][i] = (float)((long double)weights[u][i] * weightSum);
}

static void inhibitNeighbours(int u) {
  int col = (u - 1) % SIDE + 1, row = (u - 1) / SIDE + 1;
  int startCol = col - neighbourX < 1 ? 1 : col - neighbourX;
  int endCol = col + neighbourX > SIDE ? SIDE : col + neighbourX;
  int startRow = row - neighbourY < 1 ? 1 : row - neighbourY;
  int endRow = row + neighbourY > SIDE ? SIDE : row + neighbourY;
  int c, r;
  winnerGrid[row][col] = 1;
  for (c = startCol; c <= endCol; c++) {
    for (r = startRow; r <= endRow; r++) {
      int n = (r - 1) * SIDE + c;
      if (n != u) {
        activation[n] = (float)((long double)activation[n] - inhibition);
        fired[n] = 0;
      }
    }
  }
}

static void runNetwork1(void) {
  int cycle, u;
  for (cycle = 1; cycle <= net1Cycles; cycle++) {
    for (u = 1; u <= UNITS; u++) {
      accumulateInput(u);
      if (activation[u] >= 1.0f) {
        fired[u] = 1;
        fireCount[u]++;
        sumFirings++;
      } else {
        fired[u] = 0;
      }
    }
    for (u = 1; u <= UNITS; u++) {
      if (fired[u] == 1) {
        inhibitNeighbours(u);
        activation[u] = 0.0f;
        learn(u);
        fired[u] = 0;
      }
    }
  }
}

static void network2Step(int training) {
  float maxActivation = 0.0f;
  int winner = 0, u;
  for (u = 1; u <= UNITS; u++) {
    fired[u] = 0;
    accumulateInput(u);
    if (activation[u] > maxActivation) {
      maxActivation = activation[u];
      winner = u;
    }
  }
  if (maxActivation > 0.0f) {
    fired[winner] = 1;
    if (training) {
      fireCount[winner]++;
      sumFirings++;
    }
    for (u = 1; u <= UNITS; u++) activation[u] = 0.0f;
    if (training) learn(winner);
    fired[winner] = 0;
    winnerGrid[(winner - 1) / SIDE + 1][(winner - 1) % SIDE + 1] = 1;
  }
}

/* ---- the passes ---- */

/* Network 1 on the next pattern of `input`, from the initial weights. */
static void network1OnPattern(File *input, File *trace, int patternNo) {
  writeHeader(trace, patternNo);
  clearUnits();
  clearGrids();
  sumFirings = 0;
  readPattern(input);
  normaliseInput();
  restoreWeights();
  runNetwork1();
}

static void network1Pass(void) {
  File input = openRead("anninn1.dat");
  File trace = openWrite("anntr1.rap");
  File hidden = openWrite("annhid1.dat");
  int patternNo = 0;
  do {
    patternNo++;
    network1OnPattern(&input, &trace, patternNo);
    writeWeights("anntr1.wei");
    writeFiringReport(&trace, &hidden);
    clearGrids();
  } while (patternNo != patternCount);
  closeFile(&input);
  closeFile(&trace);
  closeFile(&hidden);
}

static void network2Epochs(void) {
  int epoch;
  restoreWeights();
  for (epoch = 1; epoch <= net2Epochs; epoch++) {
    int last = epoch == net2Epochs, patternNo = 0;
    File input = openRead("anninn1.dat");
    File hidden = openRead("annhid1.dat");
    File trace = openWrite("annout1.rap");
    File output = openWrite("annout1.dat");
    do {
      patternNo++;
      if (last) writeHeader(&trace, patternNo);
      sumFirings = 0;
      clearUnits();
      clearGrids();
      readPattern(&input);
      readPattern(&hidden);
      normaliseInput();
      network2Step(1);
      if (last) writeFiringReport(&trace, &output);
    } while (patternNo != patternCount);
    closeFile(&input);
    closeFile(&hidden);
    closeFile(&trace);
    closeFile(&output);
  }
  writeWeights("anntr2.wei");
}

static void testPass(void) {
  File input = openRead("anntest1.dat");
  File trace = openWrite("anntr2.rap");
  File hidden = openWrite("annhid2.dat");
  File output = openWrite("annout2.dat");
  int patternNo = 0;
  do {
    patternNo++;
    network1OnPattern(&input, &trace, patternNo);
    writeFiringReport(&trace, &hidden);
    readWeights();
    clearUnits();
    winnerGridToPattern();
    clearWinnerGrid();
    normaliseInput();
    network2Step(0);
    writeGrid(&output);
    clearGrids();
  } while (patternNo != patternCount);
  closeFile(&input);
  closeFile(&trace);
  closeFile(&hidden);
  closeFile(&output);
}

int main(int argc, char **argv) {
  if (LDBL_MANT_DIG != 64) {
    fprintf(stderr, "plain_run: needs a long double with a 64-bit significand\n");
    return 2;
  }
  if (argc > 1) {
    if (sscanf(argv[1], "patternCount=%d", &patternCount) != 1 || patternCount < 1 ||
        patternCount > 32767) {
      fprintf(stderr, "usage: plain_run [patternCount=N]   (N from 1 to 32767)\n");
      return 2;
    }
  }
  initRandomWeights();
  network1Pass();
  network2Epochs();
  testPass();
  return 0;
}
