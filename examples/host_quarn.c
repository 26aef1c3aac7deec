/* A host program that runs IDL inside itself through libquarn: it starts
   IDL, hands it a scalar, a string and an array, lets IDL work on them, reads
   results back, optionally gives the user an IDL prompt, and stops IDL.

     host_quarn        run the exchange and stop
     host_quarn -i     then give an IDL> prompt until the user types EXIT

   Every bridge routine takes its arguments by address; each text argument is
   a blank-padded buffer whose length follows the explicit arguments. */
#include <stdio.h>
#include <string.h>

#include "quarn.h"

int main(int argc, char** argv) {
  int32_t unit = 6, status = 0;
  start_call_idl_(&unit, &status);
  if (status != 0) {
    fprintf(stderr, "host_quarn: IDL did not start (status %d)\n", status);
    return 1;
  }

  /* Scalars and a string into IDL main-level variables. */
  int32_t count = 3;
  float scale = 2.5f;
  const char label[16] = "  run 17        ";
  send_int_var_("count", &count, &status, 5);
  send_real_var_("scale", &scale, &status, 5);
  send_str_var_("label", label, &status, 5, sizeof label);

  /* An array lies over the host's memory: IDL sees the values in place. */
  float samples[2][3] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
  int32_t ndim = 2, dims[2] = {3, 2};
  send_real_array_("samples", &samples[0][0], &ndim, dims, &status, 7);

  const char show[] = "print, label, count, scale";
  send_command_(show, &status, strlen(show));
  send_command_("answer = 42L", &status, 12);

  /* Values back from IDL. */
  int32_t answer = 0, n = 0;
  status = 0;
  get_integer_var_("ANSWER", &answer, &n, &status, 6);
  printf("ANSWER = %d (status %d)\n", answer, status);

  float back[6];
  int32_t back_ndim = 0, back_dims[8], capacity = 6;
  status = 0;
  get_real_array_("SAMPLES", back, &back_ndim, back_dims, &capacity, &n, &status, 7);
  printf("SAMPLES: %d values in %d x %d, last %g (status %d)\n", n, back_dims[0], back_dims[1],
         back[5], status);

  char text[32];
  int32_t length = 0;
  get_str_var_("LABEL", text, &length, &status, 5, sizeof text);
  printf("LABEL = '%.*s' (status %d)\n", (int)length, text, status);

  if (argc > 1 && strcmp(argv[1], "-i") == 0) {
    int32_t line_mode = 1, host_mode = 0, xsize = 0, ysize = 0, max_stack = 0;
    char command[256];
    memset(command, ' ', sizeof command);
    idl_main_(&line_mode, &host_mode, " ", &xsize, &ysize, &max_stack, command, &status, 1,
              sizeof command);
  }

  end_call_idl_(&status);
  return status == 0 ? 0 : 1;
}
