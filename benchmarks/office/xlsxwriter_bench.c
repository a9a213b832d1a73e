/* The same 10,000-row sheet as classeur_bench.cpp written by libxlsxwriter
 * (its default options: shared strings, compressed entries) into a file of
 * the temporary folder; prints the best time of the runs in milliseconds. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xlsxwriter.h>

#define LIGNES 10000
#define ESSAIS 7

static double maintenant(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void ecrire(const char *chemin) {
  lxw_workbook *wb = workbook_new(chemin);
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

int main(int argc, char **argv) {
  const char *chemin = argc > 1 ? argv[1] : "/tmp/qv-bench-lxw.xlsx";
  double meilleur = 1e300;
  for (int k = 0; k < ESSAIS; ++k) {
    const double t0 = maintenant();
    ecrire(chemin);
    const double t = maintenant() - t0;
    if (t < meilleur) meilleur = t;
  }
  printf("%.3f\n", meilleur);
  return 0;
}
