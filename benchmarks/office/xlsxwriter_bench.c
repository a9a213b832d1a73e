/* The same 10,000-row sheet as classeur_bench.cpp written by libxlsxwriter
 * in its ordinary form (shared strings, deflated entries) into a file, its
 * temporary files in the same folder (run.sh gives one in memory, /dev/shm,
 * so that neither side waits for a disk). Prints, as classeur_bench.cpp
 * does, the first run's time, the best run's (ms) and the file's bytes; the
 * allocator keeps freed memory here too, so both sides reuse their buffers
 * after the first run. */
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <xlsxwriter.h>

#define LIGNES 10000
#define ESSAIS 7

static double maintenant(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void ecrire(const char *chemin, char *temporaires) {
  lxw_workbook_options options = {.constant_memory = LXW_FALSE, .tmpdir = temporaires};
  lxw_workbook *wb = workbook_new_opt(chemin, &options);
  lxw_worksheet *ws = workbook_add_worksheet(wb, "Devis");
  lxw_format *qte = workbook_add_format(wb);
  format_set_num_format(qte, "#,##0.###");
  lxw_format *montant = workbook_add_format(wb);
  format_set_num_format(montant, "#,##0.00\" €\"");
  char texte[96];
  for (int i = 0; i < LIGNES; ++i) {
    const double q = 1 + i % 17, pu = 12.5 + (i % 101) * 3.25;
    snprintf(texte, sizeof texte, "Article %d — fourniture et pose, y compris sujétions", i + 1);
    worksheet_write_number(ws, i, 0, i + 1, NULL);
    worksheet_write_string(ws, i, 1, texte, NULL);
    worksheet_write_string(ws, i, 2, "m²", NULL);
    worksheet_write_number(ws, i, 3, q, qte);
    worksheet_write_number(ws, i, 4, pu, montant);
    worksheet_write_number(ws, i, 5, q * pu, montant);
  }
  if (workbook_close(wb) != LXW_NO_ERROR) {
    fprintf(stderr, "libxlsxwriter : échec\n");
    exit(1);
  }
}

/* usage: xlsxwriter_bench FICHIER DOSSIER_TEMPORAIRE */
int main(int argc, char **argv) {
  const char *chemin = argc > 1 ? argv[1] : "/dev/shm/qv-bench-lxw.xlsx";
  char *temporaires = argc > 2 ? argv[2] : "/dev/shm";
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  double meilleur = 1e300, premier = 0;
  for (int k = 0; k < ESSAIS; ++k) {
    const double t0 = maintenant();
    ecrire(chemin, temporaires);
    const double t = maintenant() - t0;
    if (k == 0) premier = t;
    if (t < meilleur) meilleur = t;
  }
  struct stat st;
  if (stat(chemin, &st) != 0) return 1;
  printf("feuille_10000_premier %.3f\nfeuille_10000 %.3f\nfeuille_10000_octets %lld\n", premier, meilleur,
         (long long)st.st_size);
  return 0;
}
