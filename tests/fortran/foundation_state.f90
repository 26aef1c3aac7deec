! A Fortran host calls the file library's state routines and the error
! reporter by reference, with CHARACTER arguments and their hidden lengths.
program foundation_state
  implicit none
  integer :: vngfpr, vnsfpr, vng1lu
  external :: vngfpr, vnsfpr, vng1lu, vnserr, vngerr
  integer :: ier, prev, number, info(5), unit
  character(len=6) :: name
  character(len=64) :: fname

  ier = 0
  prev = vnsfpr(0, -6, ier)
  if (prev /= -3 .or. ier /= 0) error stop 'vnsfpr default'
  if (vngfpr(0, ier) /= -6) error stop 'vngfpr default'
  prev = vnsfpr(0, -5, ier)
  if (ier /= 3) error stop 'vnsfpr bad precision'

  ier = 0
  call vnserr('VNTEST', 42, 0, 'Something failed')
  info = -1
  call vngerr(name, number, info, fname, 1)
  if (name /= 'VNTEST' .or. number /= 42 .or. info(1) /= 0) error stop 'vngerr record'
  call vngerr(name, number, info, fname, 0)
  if (name /= ' ' .or. number /= 0) error stop 'vngerr reset'

  unit = vng1lu(20, 90, ier)
  if (unit /= 20 .or. ier /= 0) error stop 'vng1lu'
  print *, 'foundation_state passed'
  stop 0
end program foundation_state
