! A Fortran host of the bridge: starts IDL (the stand-in), moves scalars,
! strings and arrays both ways, checks the statuses, and runs the command
! loop on the session input that ctest puts on standard input
! (quarn_host_input.txt).  Character lengths travel as hidden arguments.
program quarn_host
  implicit none
  integer :: ier, iv, n, ndim, dims(8), cap, length, i, j
  integer :: ivals(3), iback(3)
  real :: rv, grid(3, 4), back(12)
  character(len=16) :: text
  character(len=256) :: cmd
  character(len=300) :: big

  call start_call_idl(6, ier)
  call check(ier == 0, 'start_call_idl')

  ! Scalars.
  call send_int_var('count', 7, ier)
  call check(ier == 0, 'send_int_var')
  ier = 0
  call get_integer_var('COUNT', iv, n, ier)
  call check(ier == 0 .and. iv == 7 .and. n == 1, 'get_integer_var')
  call send_real_var('  scale ', 2.5, ier)
  ier = 0
  call get_real_var('SCALE', rv, n, ier)
  call check(ier == 0 .and. same(rv, 2.5), 'get_real_var')

  ! Strings.  The texts are literals, which the bridge must only read.
  call send_str_var('label', '  hello  ', ier)
  call check(ier == 0, 'send_str_var literal')
  call get_str_var('LABEL', text, length, ier)
  call check(ier == 0 .and. length == 5 .and. text == 'hello', 'get_str_var')
  call send_str_var('full', 'ABCDE', ier)
  call get_str_var('FULL', text, length, ier)
  call check(ier == 0 .and. length == 5 .and. text == 'ABCDE', 'a text that fills its variable')
  big = repeat('x', 300)
  call send_str_var('big', big, ier)
  call get_str_var('BIG', text, length, ier)
  call check(ier == 400 .and. length == 300 .and. text == repeat('x', 16), 'over-long string')

  ! Arrays lie over the host's memory.
  do j = 1, 4
    do i = 1, 3
      grid(i, j) = real(i + 10 * j)
    end do
  end do
  call send_real_array('grid', grid, 2, [3, 4], ier)
  call check(ier == 0, 'send_real_array')
  cap = 10
  ier = 0
  back = 0.0
  call get_real_array('GRID', back, ndim, dims, cap, n, ier)
  call check(ier == -4 .and. n == 12 .and. ndim == 2, 'get_real_array capacity 10')
  call check(dims(1) == 3 .and. dims(2) == 4 .and. same(back(10), grid(1, 4)) .and. same(back(11), 0.0), &
             'get_real_array values')
  grid(3, 4) = -1.0
  cap = 12
  ier = 0
  call get_real_array('GRID', back, ndim, dims, cap, n, ier)
  call check(ier == 0 .and. same(back(12), -1.0), 'IDL sees the host array')
  ivals = [1, -2, 3]
  call send_integer_array('ivals', ivals, 1, [3], ier)
  cap = 3
  ier = 0
  call get_integer_array('IVALS', iback, ndim, dims, cap, n, ier)
  call check(ier == 0 .and. all(iback == ivals), 'integer array both ways')

  ! Statuses of the host interface.
  call send_real_array('bad', grid, 9, dims, ier)
  call check(ier == 1, 'nine dimensions')
  call send_int_var('   ', 1, ier)
  call check(ier == 1, 'blank name, scalar sender')
  call send_integer_array(' ', ivals, 1, [3], ier)
  call check(ier == 2, 'blank name, array sender')
  ier = 0
  call get_integer_var('NOPE', iv, n, ier)
  call check(ier == -2, 'unknown variable')
  ier = 0
  call get_integer_var('SCALE', iv, n, ier)
  call check(ier == 4, 'FLOAT where LONG is wanted')
  ier = 0
  call get_integer_var(' ', iv, n, ier)
  call check(ier == -3, 'blank name, getter')
  call send_command('    ', ier)
  call check(ier == 2, 'blank command')
  call send_command(' print, label, count ', ier)
  call check(ier == 0, 'send_command')

  ! The command loop, line mode, IDL mode: runs "b = 2L" until "exit".
  cmd = 'untouched'
  ier = 99
  call idl_main(1, 0, ' ', 0, 0, 0, cmd, ier)
  call check(cmd == 'untouched' .and. ier == 99, 'idl_main until EXIT')
  ier = 0
  call get_integer_var('B', iv, n, ier)
  call check(ier == 0 .and. iv == 2, 'command run by idl_main')

  ! Host mode: one command back, not run.
  call idl_main(1, 1, 'host>', 0, 0, 0, cmd, ier)
  call check(ier == 0 .and. cmd == 'c = 3L', 'idl_main host mode')
  ier = 0
  call get_integer_var('C', iv, n, ier)
  call check(ier == -2, 'host mode runs nothing')

  ! Ten over-long commands in a row.
  cmd = ' '
  ier = 99
  call idl_main(1, 0, ' ', 0, 0, 0, cmd, ier)
  call check(cmd == 'EXIT' .and. ier == 99, 'tenth over-long command')

  ! End of the input ends the loop like EXIT.
  cmd = 'untouched'
  call idl_main(1, 0, ' ', 0, 0, 0, cmd, ier)
  call check(cmd == 'untouched', 'end of input')

  call end_call_idl(ier)
  call check(ier == 0, 'end_call_idl')
  call end_call_idl(ier)
  call check(ier == -1, 'end_call_idl again')
  call start_call_idl(6, ier)
  call check(ier == -1, 'no restart')
  print *, 'QUARN FORTRAN HOST DONE'
  stop 0

contains

  ! Exact equality of two reals, bit for bit.
  logical function same(a, b)
    real, intent(in) :: a, b
    same = transfer(a, 0) == transfer(b, 0)
  end function same

  subroutine check(cond, what)
    logical, intent(in) :: cond
    character(len=*), intent(in) :: what
    if (.not. cond) then
      print *, 'CHECK FAILED: ', what
      error stop 1
    end if
  end subroutine check

end program quarn_host
