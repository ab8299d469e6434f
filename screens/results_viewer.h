// The Results command: the class distributions with the parameter summary, then the
// pattern pages of the six grid files.
#pragma once

void showResults();
void drawClassDistributions();
void drawSpecificationPage();
void drawParameterSummary();
void drawResultsPage();
void drawResultsHeadings();
void openResultFiles();
void closeResultFiles();
